/*
 * Edits one directory mapping and writes it into the global settings when OK is accepted. The
 * constructor builds the fields, loads the row to be changed and only then attaches the character
 * guards; accept checks the texts, converts them to cp1251 and stores them. The caller learns from
 * the dialog's result whether its own list needs refilling.
 */
#include "pages/CEditMappingDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "pages/CFieldEditGuard.h"
#include "pages/CPathEdit.h"
#include "pages/Cp1251Text.h"
#include "pages/DialogFields.h"
#include "settings/ListEditing.h"
#include "settings/Settings.h"

namespace zaq {

namespace {

constexpr const char* kTitle = "Редактирование отображения каталогов";

}  // namespace

CEditMappingDialog::CEditMappingDialog(Mode mode, int row, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_row(row) {
    setWindowTitle(QString::fromUtf8(kTitle));
    // CustomizeWindowHint switches off the default window decorations, which leaves a title bar
    // without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // Created in the tab order of the dialog.
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    auto* nameLabel = new QLabel(QStringLiteral("Имя каталога в базе данных"), this);
    m_databaseDirectory = new QLineEdit(this);
    m_databaseDirectory->setObjectName(QStringLiteral("databaseDirectory"));
    auto* localLabel = new QLabel(QStringLiteral("Локальный каталог"), this);
    m_localDirectory = new CPathEdit(QStringLiteral("localDirectory"), this);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));

    nameLabel->setBuddy(m_databaseDirectory);
    localLabel->setBuddy(m_localDirectory->edit());

    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_databaseDirectory, 1, 0);
    grid->addWidget(localLabel, 2, 0);
    grid->addWidget(m_localDirectory, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 4, 0);
    SetTemplateSpacing(grid, this);
    // Has to follow SetTemplateSpacing, since it reads the spacing from the grid.
    m_localDirectory->setSpacing(grid->horizontalSpacing());
    TakeTemplateSize(this, 169, 82);

    const Settings& settings = GlobalSettings();
    // A row outside the list leaves both edits empty here, and accept turns it down again.
    if (m_mode == Mode::Change && m_row >= 0 &&
        static_cast<std::size_t>(m_row) < MappingCount(settings)) {
        const DirectoryMapping& mapping = settings.mappings[static_cast<std::size_t>(m_row)];
        m_databaseDirectory->setText(FromCp1251(mapping.databaseDirectory.view()));
        m_localDirectory->edit()->setText(FromCp1251(mapping.localDirectory.view()));
        // A name longer than the edit shows its beginning, as a Windows edit does (the path
        // edit does so by itself).
        m_databaseDirectory->setCursorPosition(0);
    }
    // Attached after the texts are loaded: a guard takes the edit's current text as the one to
    // fall back to, and does not judge what was there before it.
    CFieldEditGuard::Attach(m_databaseDirectory);
    CFieldEditGuard::Attach(m_localDirectory->edit());
    // In Change mode the database name is only shown; accept neither checks nor writes it.
    m_databaseDirectory->setEnabled(m_mode == Mode::Add);
    (m_mode == Mode::Add ? m_databaseDirectory : m_localDirectory->edit())->setFocus();

    connect(m_ok, &QPushButton::clicked, this, &CEditMappingDialog::accept);
    connect(m_localDirectory, &CPathEdit::browseClicked, this,
            [this] { ChooseFolderInto(m_localDirectory->edit()); });
    connect(m_cancel, &QPushButton::clicked, this, &CEditMappingDialog::reject);
}

// Each early return without reject keeps the dialog open with the focus in the field at fault. The
// checks are joined by ||, so the second runs only if the first passed.
void CEditMappingDialog::accept() {
    Settings& settings = GlobalSettings();
    // The marker in either field would make the next save delete the mapping's keys.
    if (m_mode == Mode::Add &&
        (!FitsField(m_databaseDirectory->text(),
                    decltype(DirectoryMapping::databaseDirectory)::kCapacity,
                    "Имя каталога в базе данных", kTitle) ||
         !NotDeletionMarker(m_databaseDirectory->text(), "Имя каталога в базе данных", kTitle))) {
        m_databaseDirectory->setFocus();
        return;
    }
    if (!FitsField(m_localDirectory->edit()->text(),
                   decltype(DirectoryMapping::localDirectory)::kCapacity, "Локальный каталог",
                   kTitle) ||
        !NotDeletionMarker(m_localDirectory->edit()->text(), "Локальный каталог", kTitle)) {
        m_localDirectory->edit()->setFocus();
        return;
    }
    // The guard keeps characters without a cp1251 code out of the edit, so the conversion loses
    // nothing.
    const std::string local = ToCp1251(m_localDirectory->edit()->text());
    if (m_mode == Mode::Add) {
        // The page refuses "Добавить" on a full list before this opens.
        if (!AppendMapping(settings, ToCp1251(m_databaseDirectory->text()), local)) {
            // Nothing was stored, so the dialog ends as cancelled and the page does not refill.
            reject();
            return;
        }
    } else {
        // Rows count from 0: with three mappings row 3 is already outside, and writing there would
        // touch an entry not in use.
        if (m_row < 0 || static_cast<std::size_t>(m_row) >= MappingCount(settings)) {
            reject();
            return;
        }
        settings.mappings[static_cast<std::size_t>(m_row)].localDirectory = local;
    }
    // The base version closes the dialog with the Accepted result that the page tests for.
    QDialog::accept();
}

}  // namespace zaq
