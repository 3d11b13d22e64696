/*
 * Ties line edits to cp1251 fields of Settings and gives the pages their common frame, size, save
 * button and folder chooser. A change in a bound edit goes through CFieldEditGuard to storeText(),
 * which finds the edit's binding and writes the field if it shows something else. Saving first
 * lets the page finish its own fields in prepareSave(), then writes the record.
 */
#include "pages/CSettingsPage.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pages/CFieldEditGuard.h"
#include "pages/ChooseFolder.h"
#include "pages/Cp1251Text.h"
#include "pages/DialogFields.h"
#include "store/CSettingsStore.h"

namespace zaq {

CSettingsPage::CSettingsPage(QWidget* parent) : QWidget(parent) {}

QSize CSettingsPage::sizeHint() const {
    return m_templateUnits.isValid()
               ? DialogUnits(this, m_templateUnits.width(), m_templateUnits.height())
               : QWidget::sizeHint();
}

void CSettingsPage::setTemplateSize(int widthUnits, int heightUnits) {
    // Kept before the resize, because sizeHint() computes the pixels from these units.
    m_templateUnits = QSize(widthUnits, heightUnits);
    resize(sizeHint());
}

QGroupBox* CSettingsPage::makeFrame() {
    auto* frame = new QGroupBox(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    return frame;
}

void CSettingsPage::connectEdit(QLineEdit* edit, Binding binding) {
    // storeText() finds the field through this list and does nothing for an edit that is not in
    // it.
    m_bindings.emplace_back(edit, binding);
    CFieldEditGuard::Attach(edit, [this, edit](const QString&) { storeText(edit); });
}

void CSettingsPage::storeText(QLineEdit* edit) const {
    for (const auto& [bound, binding] : m_bindings) {
        if (bound != edit) {
            continue;
        }
        const QString text = edit->text();
        // Compared with what the field shows, so a text too long for the field never matches and
        // is cut and stored again each time.
        if (text != FromCp1251(binding.held())) {
            binding.store(ToCp1251(text));
        }
    }
}

void CSettingsPage::save() {
    prepareSave();
    CSettingsStore store;
    // If the write fails, saved() is not emitted and no page is told to refill.
    if (store.SaveSettings(store.WindowsDirectoryFile())) {
        emit saved();
    }
}

QPushButton* CSettingsPage::makeSaveButton(QWidget* parent) {
    m_saveButton = new QPushButton(QStringLiteral("Сохранить"), parent);
    m_saveButton->setObjectName(QStringLiteral("save"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    return m_saveButton;
}

void CSettingsPage::chooseFolderFor(QLineEdit* edit) {
    const std::string chosen =
        ChooseFolder(FolderChooserStart(edit), FieldCaption(edit).toStdString());
    if (chosen.empty()) {
        // A cancelled chooser leaves the edit as it was, also beyond the 255 characters
        // that went to the chooser; its text is stored again all the same.
        storeText(edit);
        return;
    }
    const QString path = QString::fromStdString(chosen);
    // Setting an equal text emits no textChanged, so the store has to be asked for here; a
    // different path reaches the field through the edit's change signal.
    if (edit->text() == path) {
        storeText(edit);
    } else {
        edit->setText(path);
    }
}

}  // namespace zaq
