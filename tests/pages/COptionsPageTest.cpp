/*
 * Checks how the options page turns stored numbers into button states, and how clicks, edits and
 * saves turn them back into Settings and ini keys. What it shows depends on the CSS data source:
 * without one the CSS choices are disabled and the ZAQ ones appear selected, while the stored
 * values stay as they are until this page saves. The data source is looked at again when the page
 * is shown, so a change made meanwhile takes effect then. Tests set Settings first, open the page,
 * act on its controls, and compare Settings with the file.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

#include "SettingsPageTest.h"
#include "pages/CCssOutputPage.h"
#include "pages/COptionsPage.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

class COptionsPageTest : public SettingsPageTest {
protected:
    // Settings that a test wants to see on the page have to be set before this call.
    void open() {
        page.initialise();
        page.show();
    }
    QRadioButton* radio(const char* name) { return Child<QRadioButton>(page, name); }
    QCheckBox* saveToCss() { return Child<QCheckBox>(page, "saveToCss"); }
    void save() { Click(Child<QWidget>(page, "save")); }

    COptionsPage page;
};

TEST_F(COptionsPageTest, CaptionsAreShownWithTheAmplitudeGroupSpeltRight) {
    QStringList groups;
    // The page has not been opened here, so the captions must be there from construction on.
    for (const QGroupBox* box : page.findChildren<QGroupBox*>()) {
        groups << box->title();
    }
    EXPECT_TRUE(groups.contains("Расчет амплитуды по умолчанию")) << groups.join("|").toStdString();
    EXPECT_FALSE(groups.contains("Рассчет амплитуды по умолчанию"));
    EXPECT_TRUE(groups.contains("Параметры внешней программы F-K анализа"));
    EXPECT_EQ(saveToCss()->text(), "Сохранять результаты в базу данных  CSS");
    EXPECT_EQ(radio("amplitudeCalib")->text(), "по Calib и Calper");
}

// The stored values, what the page shows with a CSS data source, and what this page's
// "Сохранить" stores back.
struct Options {
    // The two sources count in opposite directions: for lastId 1 means ZAQ, for fileList 0 does.
    // saveResults ticks the box only at 1, and amplitude selects the response button only at 0.
    std::int16_t lastId, fileList, saveResults, amplitude;
    bool lastIdZaq, fileListZaq, ticked, byResponse;
    // There is no saved amplitude among these because it goes back unchanged, even when no button
    // stands for it.
    std::int16_t savedLastId, savedFileList, savedResults;
};

class OptionsShown : public COptionsPageTest, public ::testing::WithParamInterface<Options> {};

TEST_P(OptionsShown, WithACssSourceValuesAreShownAndReadBackOnSave) {
    const Options& o = GetParam();
    // A reference to the global object, so the checks after the save see what the page stored.
    Settings& settings = GlobalSettings();
    settings.cssDataSource = "CSSDB";
    settings.lastIdSource = o.lastId;
    settings.fileListSource = o.fileList;
    settings.saveToCssDatabase = o.saveResults;
    settings.defaultAmplitude = o.amplitude;
    open();

    // Both buttons of a pair are checked, which shows that exactly one of them is selected.
    EXPECT_EQ(radio("lastIdZaq")->isChecked(), o.lastIdZaq);
    EXPECT_EQ(radio("lastIdCss")->isChecked(), !o.lastIdZaq);
    EXPECT_EQ(radio("fileListZaq")->isChecked(), o.fileListZaq);
    EXPECT_EQ(radio("fileListCss")->isChecked(), !o.fileListZaq);
    EXPECT_EQ(saveToCss()->isChecked(), o.ticked);
    EXPECT_EQ(radio("amplitudeResponse")->isChecked(), o.byResponse);
    EXPECT_EQ(radio("amplitudeCalib")->isChecked(), !o.byResponse);
    for (const char* name : {"lastIdCss", "fileListCss", "saveToCss"}) {
        EXPECT_TRUE(Child<QWidget>(page, name)->isEnabled()) << name;
    }

    // Nothing was clicked, yet the save stores what the buttons show. In the third case a lastId
    // of 5 appears as CSS and becomes 0, a fileList of 2 becomes 1, and saveResults of 2, shown
    // unticked, becomes 0; the amplitude stays 7.
    save();
    EXPECT_EQ(settings.lastIdSource, o.savedLastId);
    EXPECT_EQ(settings.fileListSource, o.savedFileList);
    EXPECT_EQ(settings.saveToCssDatabase, o.savedResults);
    EXPECT_EQ(settings.defaultAmplitude, o.amplitude);
    EXPECT_EQ(value("DATABASE", "LOCALLASTID"), std::to_string(o.savedLastId));
    EXPECT_EQ(value("DATABASE", "WFD"), std::to_string(o.savedFileList));
    EXPECT_EQ(value("DATABASE", "SAVETOCSSDB"), std::to_string(o.savedResults));
    EXPECT_EQ(value("AMPLITUDE", "DEFAULT"), std::to_string(o.amplitude));
}

// The first two cases use the values the buttons stand for. The other two use values outside them,
// negative ones too, so a test for "not zero" or "greater than zero" in the page would fail.
INSTANTIATE_TEST_SUITE_P(Values, OptionsShown,
                         ::testing::Values(Options{1, 0, 1, 0, true, true, true, true, 1, 0, 1},
                                           Options{0, 1, 0, 1, false, false, false, false, 0, 1, 0},
                                           Options{5, 2, 2, 7, false, false, false, false, 0, 1, 0},
                                           Options{-1, -3, -1, -2, false, false, false, false, 0, 1,
                                                   0}));

// No name, or blanks only: the file gives blanks back as no name.
class WithoutACssSource : public COptionsPageTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(WithoutACssSource, OnlyZaqIsOfferedAndSettingsWaitForThisPagesSave) {
    Settings& settings = GlobalSettings();
    settings.cssDataSource = GetParam();
    // All three values ask for CSS, the opposite of what the page will show, so a value written
    // back too early would be noticed.
    settings.lastIdSource = 0;
    settings.fileListSource = 1;
    settings.saveToCssDatabase = 1;
    open();

    EXPECT_TRUE(radio("lastIdZaq")->isChecked());
    EXPECT_TRUE(radio("fileListZaq")->isChecked());
    EXPECT_FALSE(saveToCss()->isChecked());
    for (const char* name : {"lastIdCss", "fileListCss", "saveToCss"}) {
        EXPECT_FALSE(Child<QWidget>(page, name)->isEnabled()) << name;
    }
    EXPECT_TRUE(radio("lastIdZaq")->isEnabled());
    // Showing the ZAQ choices must not store them, or the operator's CSS choices would be lost
    // merely by opening the page.
    EXPECT_EQ(settings.lastIdSource, 0);
    EXPECT_EQ(settings.fileListSource, 1);
    EXPECT_EQ(settings.saveToCssDatabase, 1);

    // Another page's save writes what Settings held.
    CCssOutputPage other;
    other.initialise();
    other.show();
    Click(Child<QWidget>(other, "save"));
    EXPECT_EQ(value("DATABASE", "LOCALLASTID"), "0");
    EXPECT_EQ(value("DATABASE", "WFD"), "1");
    EXPECT_EQ(value("DATABASE", "SAVETOCSSDB"), "1");

    // Now the states of this page's own buttons are stored, and 0, 1, 1 in the file become 1, 0,
    // 0.
    save();
    EXPECT_EQ(value("DATABASE", "LOCALLASTID"), "1");
    EXPECT_EQ(value("DATABASE", "WFD"), "0");
    EXPECT_EQ(value("DATABASE", "SAVETOCSSDB"), "0");
}

INSTANTIATE_TEST_SUITE_P(Names, WithoutACssSource, ::testing::Values("", " ", "  \t "));

TEST_F(COptionsPageTest, CssSourceChosenOrClearedElsewhereIsSeenWhenThePageIsShownAgain) {
    Settings& settings = GlobalSettings();
    settings.lastIdSource = 0;
    settings.fileListSource = 1;
    settings.saveToCssDatabase = 1;
    open();
    // The test relies on starting without a data source and stops here if there is one.
    ASSERT_FALSE(radio("lastIdCss")->isEnabled());

    // Another tab: the CSS page stores a data source, then this page comes back.
    page.hide();
    settings.cssDataSource = "CSSDB";
    page.show();
    EXPECT_TRUE(radio("lastIdCss")->isEnabled());
    EXPECT_TRUE(radio("lastIdCss")->isChecked());
    EXPECT_FALSE(radio("lastIdZaq")->isChecked());
    EXPECT_TRUE(radio("fileListCss")->isChecked());
    EXPECT_TRUE(saveToCss()->isEnabled());
    EXPECT_TRUE(saveToCss()->isChecked());

    page.hide();
    settings.cssDataSource = "";
    page.show();
    EXPECT_TRUE(radio("lastIdZaq")->isChecked());
    EXPECT_TRUE(radio("fileListZaq")->isChecked());
    EXPECT_FALSE(saveToCss()->isChecked());
    EXPECT_FALSE(saveToCss()->isEnabled());
    // The CSS choice survives in Settings although the page now shows ZAQ, so it would reappear
    // with the next data source.
    EXPECT_EQ(settings.lastIdSource, 0);
}

TEST_F(COptionsPageTest, EachClickStoresItsValueAtOnce) {
    GlobalSettings().cssDataSource = "CSSDB";
    open();
    struct ClickCase {
        const char* control;
        // A pointer to member lets one loop read a different field of Settings for each control.
        std::int16_t Settings::*field;
        std::int16_t expected;
    };
    // Order matters for the check box, which toggles: the first click ticks it and stores 1, the
    // second clears it and stores 0.
    const ClickCase cases[] = {
        {"lastIdCss", &Settings::lastIdSource, 0},
        {"lastIdZaq", &Settings::lastIdSource, 1},
        {"fileListCss", &Settings::fileListSource, 1},
        {"fileListZaq", &Settings::fileListSource, 0},
        {"saveToCss", &Settings::saveToCssDatabase, 1},
        {"saveToCss", &Settings::saveToCssDatabase, 0},
        {"amplitudeCalib", &Settings::defaultAmplitude, 1},
        {"amplitudeResponse", &Settings::defaultAmplitude, 0},
    };
    for (const ClickCase& c : cases) {
        Click(Child<QWidget>(page, c.control));
        EXPECT_EQ(GlobalSettings().*c.field, c.expected) << c.control;
    }
    // The page keeps one button of a pair selected.
    Click(radio("lastIdCss"));
    EXPECT_TRUE(radio("lastIdCss")->isChecked());
    EXPECT_FALSE(radio("lastIdZaq")->isChecked());
    // A second click on a selected radio button leaves it selected, whereas a check box would be
    // cleared.
    Click(radio("lastIdCss"));
    EXPECT_TRUE(radio("lastIdCss")->isChecked());
}

TEST_F(COptionsPageTest, AnAmplitudeOutsideTheButtonsStaysUntilClicked) {
    GlobalSettings().defaultAmplitude = 7;
    open();
    EXPECT_TRUE(radio("amplitudeCalib")->isChecked());
    // The page shows 7 as Calib, but saving must write 7 and not the 1 that button stands for.
    save();
    EXPECT_EQ(value("AMPLITUDE", "DEFAULT"), "7");
    // The button is already checked, so its state does not change with this click. The value must
    // still become 1, which means the page has to react to the click and not to a change of state.
    Click(radio("amplitudeCalib"));
    EXPECT_EQ(GlobalSettings().defaultAmplitude, 1);
}

TEST_F(COptionsPageTest, FkProgramKeepsOnlyTheChosenFileName) {
    GlobalSettings().fkProgram = "old.exe";
    open();
    auto* edit = Child<QLineEdit>(page, "fkProgram");
    struct Choice {
        // nullopt stands for a chooser that was cancelled.
        std::optional<std::string> chosen;
        const char* expected;
    };
    // Each choice starts from the result of the one before. A path ending in a slash has no file
    // name, so "fkan.exe" stays, and the refused last choice leaves "plain".
    const Choice choices[] = {
        {std::nullopt, "old.exe"},
        {"/opt/fk/bin/fkan.exe", "fkan.exe"},
        {"/opt/fk/bin/", "fkan.exe"},
        {"plain", "plain"},
        // A name cp1251 cannot hold is refused, never stored as '?'.
        {"/opt/fk/fkü.exe", "plain"},
    };
    for (const Choice& choice : choices) {
        platform.openFiles.push_back(choice.chosen);
        Click(Child<QWidget>(page, "fkProgramBrowse"));
        EXPECT_EQ(edit->text().toStdString(), choice.expected);
        EXPECT_EQ(GlobalSettings().fkProgram, choice.expected);
    }
    // Of the five choices only the one with "ü" raises a box; cancelling and the path without a
    // file name pass silently.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_NE(platform.boxes[0].text.find("«ü» (U+00FC)"), std::string::npos);
    EXPECT_NE(platform.boxes[0].text.find("«Имя программы»"), std::string::npos);
    ASSERT_FALSE(platform.fileRequests.empty());
    // The first request was made while the field held "old.exe", yet no initial path is passed on.
    const FileDialogRequest& request = platform.fileRequests.front();
    EXPECT_EQ(request.filters, (std::vector<std::string>{"Программы (*.exe)", "All Files (*.*)"}));
    EXPECT_EQ(request.defaultExtension, "*");
    EXPECT_TRUE(request.initialPath.empty());
    EXPECT_FALSE(request.confirmOverwrite);
    save();
    EXPECT_EQ(value("FKEXT", "MODULE"), "plain");
}

TEST_F(COptionsPageTest, ExchangeDirectoryComesFromTheFolderChooser) {
    GlobalSettings().fkExchangeDirectory = "/var/fk";
    open();
    auto* edit = Child<QLineEdit>(page, "fkExchangeDirectory");
    // No folder has been queued, so this click acts as a cancelled chooser: the starting directory
    // is recorded and the edit keeps its text.
    Click(Child<QWidget>(page, "fkExchangeDirectoryBrowse"));
    EXPECT_EQ(platform.folderInitialPaths.back(), "/var/fk");
    EXPECT_EQ(edit->text(), "/var/fk");
    platform.folders.push_back("/srv/fk");
    Click(Child<QWidget>(page, "fkExchangeDirectoryBrowse"));
    EXPECT_EQ(GlobalSettings().fkExchangeDirectory, "/srv/fk");

    // The 512-byte fields keep 511 characters of a longer edit.
    edit->setText(QString(600, 'd'));
    EXPECT_EQ(GlobalSettings().fkExchangeDirectory.size(), 511u);
    EXPECT_EQ(edit->text().size(), 600);
    save();
    EXPECT_EQ(value("FKEXT", "WFD"), std::string(511, 'd'));
}

// One font throughout: the F-K group's title, nearly as wide as the page, keeps the page's font
// and is drawn whole inside its box.
TEST_F(COptionsPageTest, EveryGroupTitleIsDrawnWholeInThePagesFont) {
    open();
    for (const QGroupBox* box : page.findChildren<QGroupBox*>()) {
        // A group without a title has no label to measure.
        if (box->title().isEmpty()) {
            continue;
        }
        SCOPED_TRACE(box->title().toStdString());
        EXPECT_EQ(box->font(), page.font());
        // Repeats what the style is given when the group is painted. The title has to be set
        // before the label is asked for, since the label's rectangle is worked out from it.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        // The label must be at least as wide as its text and lie inside the box, and the layout
        // may not squeeze the box below the width it needs.
        EXPECT_GE(label.width(), box->fontMetrics().horizontalAdvance(box->title()));
        EXPECT_TRUE(box->rect().contains(label));
        EXPECT_LE(box->minimumSizeHint().width(), box->width());
    }
}

}  // namespace
}  // namespace zaq::test
