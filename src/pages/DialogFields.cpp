#include "pages/DialogFields.h"

#include <QLineEdit>
#include <QSize>
#include <QString>
#include <QWidget>
#include <string>

#include "pages/CDialogUnits.h"
#include "pages/CSettingsPage.h"
#include "pages/ChooseFolder.h"
#include "platform/Platform.h"

namespace {

constexpr qsizetype kInitialPathLength = 255;

}  // namespace

std::string FolderChooserStart(const QLineEdit* edit) {
    QString initial = edit->text();
    if (initial.size() > kInitialPathLength) {
        qsizetype length = kInitialPathLength;
        if (initial.at(length - 1).isHighSurrogate()) {
            --length;
        }
        initial.truncate(length);
    }
    return initial.toStdString();
}

void ChooseFolderInto(QLineEdit* edit) {
    const std::string chosen = ChooseFolder(FolderChooserStart(edit));
    if (!chosen.empty()) {
        edit->setText(QString::fromStdString(chosen));
    }
}

std::size_t FieldLength(const QString& text) {
    return ToCp1251(text).size();
}

bool FitsField(const QString& text, std::size_t capacity, std::string_view what,
               std::string_view caption) {
    const std::size_t length = FieldLength(text);
    if (length <= capacity) {
        return true;
    }
    zaq::ShowMessage(std::string(what) + " не помещается в файл настроек: допускается не более " +
                         std::to_string(capacity) + " символов, введено " + std::to_string(length) +
                         ".",
                     std::string(caption), zaq::MessageIcon::Warning, zaq::MessageButtons::Ok,
                     zaq::MessageOwner::ActiveWindow);
    return false;
}

QSize DialogUnits(const QWidget* widget, int x, int y) {
    return CDialogUnits::ForFont(widget->font()).size(x, y);
}
