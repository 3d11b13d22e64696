/*
 * Collects a name and a directory for a new curve and appends them to the list in the global
 * Settings. The constructor lays out the controls and fills in the default directory; Settings
 * stays as it was until accept() has passed both fields. Text is Unicode in the edits and is
 * converted from and to CP1251 where it meets Settings.
 */
#include "pages/CAddCurveDialog.h"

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

constexpr const char* kTitle = "Добавление годографа";

}  // namespace

CAddCurveDialog::CAddCurveDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(kTitle));
    // CustomizeWindowHint drops the default title bar buttons, so the dialog is left through OK,
    // Cancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_directory = new CPathEdit(QStringLiteral("directory"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));

    auto* grid = new QGridLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Символическое имя годографа"), this);
    nameLabel->setBuddy(m_name);
    auto* directoryLabel = new QLabel(QStringLiteral("Путь к каталогу"), this);
    directoryLabel->setBuddy(m_directory->edit());
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 1, 0);
    grid->addWidget(directoryLabel, 2, 0);
    grid->addWidget(m_directory, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 4, 0);
    SetTemplateSpacing(grid, this);
    // Read after SetTemplateSpacing has worked on the grid, so that the path row takes the final
    // gap.
    m_directory->setSpacing(grid->horizontalSpacing());
    TakeTemplateSize(this, 156, 79);

    QLineEdit* directory = m_directory->edit();
    directory->setText(FromCp1251(GlobalSettings().defaultCurveDirectory.view()));
    CFieldEditGuard::Attach(m_name);
    CFieldEditGuard::Attach(directory);

    connect(m_directory, &CPathEdit::browseClicked, this,
            [this] { ChooseFolderInto(m_directory->edit()); });
    connect(m_ok, &QPushButton::clicked, this, &CAddCurveDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CAddCurveDialog::reject);
}

void CAddCurveDialog::accept() {
    // The name is judged before the directory, and the marker test runs only on a text that fits,
    // so checking stops at the first refusal. The limits come from the field types of
    // TravelTimeCurve and follow them if a capacity changes.
    Settings& settings = GlobalSettings();
    // The marker in either field would make the next save delete the curve's keys.
    if (!FitsField(m_name->text(), decltype(TravelTimeCurve::name)::kCapacity,
                   "Символическое имя годографа", kTitle) ||
        !NotDeletionMarker(m_name->text(), "Символическое имя годографа", kTitle)) {
        // Returning without closing keeps both texts for correction.
        m_name->setFocus();
        return;
    }
    QLineEdit* directory = m_directory->edit();
    if (!FitsField(directory->text(), decltype(TravelTimeCurve::directory)::kCapacity,
                   "Путь к каталогу", kTitle) ||
        !NotDeletionMarker(directory->text(), "Путь к каталогу", kTitle)) {
        directory->setFocus();
        return;
    }
    // The page refuses "Добавить" on a full list before this opens.
    if (!AppendCurve(settings, ToCp1251(m_name->text()), ToCp1251(directory->text()))) {
        // Nothing was appended, so the caller gets the same result as after Cancel.
        reject();
        return;
    }
    // The base version closes the dialog with Accepted; an unqualified call would recurse.
    QDialog::accept();
}

}  // namespace zaq
