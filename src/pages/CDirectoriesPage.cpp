/*
 * Builds the settings page of directories from one table, kRows: each row gives a label, an object
 * name and the Settings field behind the edit. The constructor makes a label and a path edit for
 * each row and binds the edit to its field; initialise() later walks the same table to show the
 * stored paths. Both use the row's index for m_edits and m_browse, so table and arrays must keep
 * the same order.
 */
#include "pages/CDirectoriesPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "pages/CPathEdit.h"
#include "pages/Cp1251Text.h"
#include "settings/Settings.h"

namespace zaq {

namespace {

// The pointer to member lets a constant table name a field; it is applied to GlobalSettings() only
// when the page runs.
struct Directory {
    const char* label;
    const char* name;
    FixedText<256> Settings::*field;
};

// In the order of the page and of its initialisation. The first two are ZAQ's own and are
// locked in restricted mode.
constexpr Directory kRows[] = {
    {"ZAQ", "zaqDirectory", &Settings::zaqDirectory},
    {"Каталог с данными", "dataDirectory", &Settings::dataDirectory},
    {"TEB", "tebDirectory", &Settings::tebDirectory},
    {"Каталог для записи результатов обработки", "resultsDirectory", &Settings::resultsDirectory},
    {"Базовый каталог для загрузки данных в формате CSS 3.0", "cssLoadDirectory",
     &Settings::cssLoadDirectory},
    {"Базовый каталог для загрузки данных в формате IMS REB", "imsRebLoadDirectory",
     &Settings::imsRebLoadDirectory},
};
// Counts rows from the top of kRows, so moving a row there changes what gets locked.
constexpr std::size_t kLockedInRestrictedMode = 2;
constexpr int kPairGap = 3;

}  // namespace

CDirectoriesPage::CDirectoriesPage(QWidget* parent) : CSettingsPage(parent) {
    static_assert(std::size(kRows) == kDirectories);
    setTemplateSize(160, 199);
    QGroupBox* frame = makeFrame();

    // Each label sits close above its edit and the six pairs stand a little apart, so that the
    // page keeps its height below the rows of tabs.
    auto* grid = new QGridLayout(frame);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(6, 4, 6, 4);
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < kDirectories; ++i) {
        const Directory& directory = kRows[i];
        auto* label = new QLabel(QString::fromUtf8(directory.label), frame);
        label->setWordWrap(true);
        // Spacing in the grid would also part a label from its own edit, so the gap is a top
        // margin on each label but the first.
        if (i > 0) {
            label->setContentsMargins(0, kPairGap, 0, 0);
        }
        auto* path = new CPathEdit(QString::fromLatin1(directory.name), frame);
        QLineEdit* edit = path->edit();
        QPushButton* browse = path->browseButton();
        label->setBuddy(edit);

        // Two grid rows for each directory: index 2 has its label in row 4 and its edit in row 5.
        // The six fill rows 0 to 11, row 12 stretches and the save button is in row 13.
        const int row = static_cast<int>(2 * i);
        grid->addWidget(label, row, 0);
        grid->addWidget(path, row + 1, 0);

        if (previous) {
            setTabOrder(previous, edit);
        }
        setTabOrder(edit, browse);
        previous = browse;

        m_edits[i] = edit;
        m_browse[i] = browse;
        bindEdit(edit, GlobalSettings().*directory.field);
        connect(path, &CPathEdit::browseClicked, this, [this, edit] { chooseFolderFor(edit); });
    }
    const int last = static_cast<int>(2 * kDirectories);
    grid->setRowStretch(last, 1);
    grid->addWidget(makeSaveButton(frame), last + 1, 0, Qt::AlignLeft);
    setTabOrder(previous, saveButton());
}

void CDirectoriesPage::initialise() {
    const Settings& settings = GlobalSettings();
    for (std::size_t i = 0; i < kDirectories; ++i) {
        m_edits[i]->setText(FromCp1251((settings.*kRows[i].field).view()));
    }
    if (settings.restrictedMode) {
        for (std::size_t i = 0; i < kLockedInRestrictedMode; ++i) {
            m_edits[i]->setEnabled(false);
            m_browse[i]->setEnabled(false);
        }
    }
}

}  // namespace zaq
