/*
 * Checks what is typed into a dialog's edits against the cp1251 fields that will store it, runs
 * the folder chooser for an edit, and sizes dialogs from their font. FitsField and
 * NotDeletionMarker judge the converted bytes, show their own warning and return false, so the
 * caller only has to stop. Template sizes are scaled through CDialogUnits, then enlarged where the
 * title or the layout needs more.
 */
#include "pages/DialogFields.h"

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QSize>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <string>

#include "pages/CDialogUnits.h"
#include "pages/CFieldEditGuard.h"
#include "pages/ChooseFolder.h"
#include "pages/Cp1251Text.h"
#include "platform/Encoding.h"
#include "platform/Platform.h"
#include "settings/ListEditing.h"

namespace zaq {

namespace {

constexpr qsizetype kInitialPathLength = 255;

// The icon, the buttons and their padding in a title bar, in lines of text.
constexpr int kTitleBarLines = 8;

}  // namespace

std::string FolderChooserStart(const QLineEdit* edit) {
    QString initial = edit->text();
    if (initial.size() > kInitialPathLength) {
        qsizetype length = kInitialPathLength;
        // The last unit kept is at index 254. If it is a high surrogate, its other half at 255
        // would be cut off, so only 254 units stay and the pair goes whole.
        if (initial.at(length - 1).isHighSurrogate()) {
            --length;
        }
        initial.truncate(length);
    }
    return initial.toStdString();
}

void ChooseFolderInto(QLineEdit* edit) {
    const std::string chosen =
        ChooseFolder(FolderChooserStart(edit), FieldCaption(edit).toStdString());
    // Empty stands for a refused folder as well as a cancelled chooser; ChooseFolder has already
    // explained a refusal, so the edit just keeps its text.
    if (!chosen.empty()) {
        edit->setText(QString::fromStdString(chosen));
    }
}

std::size_t FieldLength(const QString& text) {
    // cp1251 has one byte per character, so bytes count characters: «Ток» gives 3, though it takes
    // 6 bytes in UTF-8.
    return ToCp1251(text).size();
}

bool FitsField(const QString& text, std::size_t capacity, std::string_view what,
               std::string_view caption) {
    const std::size_t length = FieldLength(text);
    if (length <= capacity) {
        return true;
    }
    ShowMessage(std::string(what) + " не помещается в файл настроек: допускается не более " +
                    std::to_string(capacity) + " символов, введено " + std::to_string(length) + ".",
                std::string(caption), MessageIcon::Warning, MessageButtons::Ok,
                MessageOwner::ActiveWindow);
    return false;
}

QString CharacterWithoutCp1251(const QString& text) {
    // A lone surrogate would become '?' on the way to UTF-8, so it is looked for apart.
    if (text.isValidUtf16() && Utf8ToCp1251Exact(text.toStdString())) {
        return {};
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        // Steps over the low half of a pair; the loop's own increment covers the first unit.
        i += pair ? 1 : 0;
        const bool lone = !pair && text[i].isSurrogate();
        if (!lone && Utf8ToCp1251Exact(character.toStdString())) {
            continue;
        }
        // At least four hex digits: 0xFC gives U+00FC, while 0x1F600 keeps its five.
        const QString number =
            QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
        // A combining mark would attach itself to the opening quote, and a space or control
        // character would show nothing between the quotes.
        const bool visible =
            !lone && QChar::isPrint(code) && !QChar::isMark(code) && !QChar::isSpace(code);
        return visible ? QStringLiteral("«%1» (%2)").arg(character, number) : number;
    }
    return {};
}

bool NotDeletionMarker(const QString& text, std::string_view what, std::string_view caption) {
    if (!ReadsAsDeletionMarker(ToCp1251(text))) {
        return true;
    }
    ShowMessage("Текст «" + text.toStdString() + "» нельзя ввести в поле «" + std::string(what) +
                    "»: им файл настроек помечает удалённые записи, и при сохранении "
                    "эта запись пропала бы из файла. Введите другой текст.",
                std::string(caption), MessageIcon::Warning, MessageButtons::Ok,
                MessageOwner::ActiveWindow);
    return false;
}

QSize DialogUnits(const QWidget* widget, int x, int y) {
    return CDialogUnits::ForFont(widget->font()).size(x, y);
}

int TitleBarWidth(const QString& caption, const QFont& font) {
    if (caption.isEmpty()) {
        // Zero lets the std::max in TakeTemplateSize keep the template's width for an untitled
        // dialog.
        return 0;
    }
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(caption) + kTitleBarLines * metrics.height();
}

int TitleBarWidthAtMost(const QString& caption, const QFont& font) {
    if (caption.isEmpty()) {
        return 0;
    }
    const QFontMetrics metrics(font);
    // Multiplies before dividing, because 3 / 2 alone is 1 in integers: an advance of 200 and a
    // height of 16 give (200 + 128) * 3 / 2 = 492.
    return (metrics.horizontalAdvance(caption) + kTitleBarLines * metrics.height()) * 3 / 2;
}

void TakeTemplateSize(QDialog* dialog, int widthUnits, int heightUnits) {
    QSize size = DialogUnits(dialog, widthUnits, heightUnits);
    // Title, font and layout must be in place before the call, as later changes are not followed.
    // Each step only enlarges: a 300x120 template with a 328 wide title and a 310x140 layout ends
    // as 328x140.
    size.setWidth(std::max(size.width(), TitleBarWidth(dialog->windowTitle(), dialog->font())));
    if (QLayout* layout = dialog->layout()) {
        size = size.expandedTo(layout->totalMinimumSize());
    }
    dialog->setFixedSize(size);
}

void SetTemplateSpacing(QLayout* layout, const QWidget* widget, int verticalMargin) {
    const CDialogUnits units = CDialogUnits::ForFont(widget->font());
    layout->setContentsMargins(units.x(7), units.y(verticalMargin), units.x(7),
                               units.y(verticalMargin));
    // One spacing serves both directions, so the vertical unit sets the gaps between columns too.
    layout->setSpacing(units.y(2));
}

}  // namespace zaq
