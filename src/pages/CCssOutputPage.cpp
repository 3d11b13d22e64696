/*
 * Edits the number format and the output directory directly in the global Settings. The
 * constructor builds the controls and connects them to Settings, and initialise() then copies the
 * present values into them. A format button's position in the table, its index in m_formats and
 * its id in the group are one number, which is also the value stored in outputFormat.
 */
#include "pages/CCssOutputPage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "pages/CPathEdit.h"
#include "pages/CWrappingRadioButton.h"
#include "pages/Cp1251Text.h"
#include "pages/RadioTabStop.h"
#include "settings/Settings.h"

namespace zaq {

namespace {

struct Format {
    const char* objectName;
    const char* caption;
};

// In the order of the values 0, 1, 2 that the file holds.
constexpr Format kFormatButtons[] = {
    {"formatI4", "i4 - целое число. 4 байта. Порядок байт Intel"},
    {"formatF4", "f4 - число с плавающей точкой. 4 байта. Порядок байт Intel"},
    {"formatS4", "s4 - целое число. 4 байта. Порядок байт Sparc"},
};

// The page must fit below the rows of tabs of a window of fixed size.
constexpr QMargins kFrameMargins(6, 4, 6, 4);
constexpr QMargins kBoxMargins(6, 2, 6, 4);
constexpr int kSpacing = 4;

}  // namespace

CCssOutputPage::CCssOutputPage(QWidget* parent) : CSettingsPage(parent) {
    setTemplateSize(159, 157);
    QGroupBox* frame = makeFrame();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(kFrameMargins);
    column->setSpacing(kSpacing);

    auto* formatBox = new QGroupBox(QStringLiteral("Формат данных"), frame);
    auto* formatColumn = new QVBoxLayout(formatBox);
    formatColumn->setContentsMargins(kBoxMargins);
    formatColumn->setSpacing(kSpacing);
    m_formatGroup = new QButtonGroup(this);
    // The count comes from the header while kFormatButtons takes its length from its rows, so a
    // new format needs both changed; a count above the number of rows would read past the table.
    for (std::size_t i = 0; i < kFormats; ++i) {
        auto* button =
            new CWrappingRadioButton(QString::fromUtf8(kFormatButtons[i].caption), formatBox);
        button->setObjectName(QString::fromLatin1(kFormatButtons[i].objectName));
        m_formats[i] = button;
        // The id is what idClicked reports later: the second button, "formatF4", has id 1, and a
        // click on it stores 1.
        m_formatGroup->addButton(button, static_cast<int>(i));
        formatColumn->addWidget(button);
    }
    // Called once the group is full, since buttons() returns just the buttons added so far.
    KeepTabStopOnSelected(m_formatGroup->buttons());
    column->addWidget(formatBox);

    auto* label =
        new QLabel(QStringLiteral("Каталог для сохранения данных в формате CSS 3.0"), frame);
    label->setWordWrap(true);
    column->addWidget(label);
    m_directory = new CPathEdit(QStringLiteral("outputDirectory"), frame);
    m_directory->setSpacing(kSpacing);
    label->setBuddy(m_directory->edit());
    column->addWidget(m_directory);

    column->addWidget(makeSaveButton(frame), 0, Qt::AlignLeft);
    column->addStretch();

    bindEdit(m_directory->edit(), GlobalSettings().outputDirectory);
    // idClicked comes from a click and not from setChecked(), so showing the loaded value in
    // initialise() doesn't write it back. The ids are 0 to 2, so the cast loses nothing.
    connect(m_formatGroup, &QButtonGroup::idClicked, this,
            [](int id) { GlobalSettings().outputFormat = static_cast<std::int16_t>(id); });
    connect(m_directory, &CPathEdit::browseClicked, this,
            [this] { chooseFolderFor(m_directory->edit()); });
}

void CCssOutputPage::initialise() {
    const Settings& settings = GlobalSettings();
    const int format = settings.outputFormat;
    // The value comes from the settings and may be outside the table. With -1 or 3 no button is
    // checked and m_formats isn't indexed out of its bounds.
    if (format >= 0 && format < static_cast<int>(kFormats)) {
        m_formats[static_cast<std::size_t>(format)]->setChecked(true);
    }
    m_directory->edit()->setText(FromCp1251(settings.outputDirectory.view()));
}

}  // namespace zaq
