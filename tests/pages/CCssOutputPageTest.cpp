/*
 * Drives the CSS output settings page through its real widgets and checks three places against
 * each other: what the page shows, what GlobalSettings holds and what the save button writes to
 * the settings file. Each test puts its starting values into GlobalSettings first and then calls
 * open, which loads them into the page. Edits reach GlobalSettings at once, while the file is
 * checked after a click on save.
 */
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "SettingsPageTest.h"
#include "pages/CCssOutputPage.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

// The index is the stored format value, so the order matters: 0 is formatI4, 1 is formatF4, 2 is
// formatS4.
constexpr const char* kButtons[] = {"formatI4", "formatF4", "formatS4"};

class CCssOutputPageTest : public SettingsPageTest {
protected:
    void open() {
        // Values put into GlobalSettings after this point are not what the tests expect to see
        // shown, so they are set before open.
        page.initialise();
        page.show();
    }
    QRadioButton* button(int format) { return Child<QRadioButton>(page, kButtons[format]); }
    int shownFormat() {
        int shown = -1;
        for (int format = 0; format < 3; ++format) {
            if (button(format)->isChecked()) {
                // Reports a second checked button without stopping; the later one is then
                // returned. With none checked the result stays -1.
                EXPECT_EQ(shown, -1) << "two formats selected";
                shown = format;
            }
        }
        return shown;
    }

    CCssOutputPage page;
};

TEST_F(CCssOutputPageTest, ButtonsCarryTheFormatCaptionsInValueOrder) {
    EXPECT_EQ(button(0)->text(), "i4 - целое число. 4 байта. Порядок байт Intel");
    EXPECT_EQ(button(1)->text(), "f4 - число с плавающей точкой. 4 байта. Порядок байт Intel");
    EXPECT_EQ(button(2)->text(), "s4 - целое число. 4 байта. Порядок байт Sparc");
}

struct StoredFormat {
    std::int16_t stored;
    int shown;  // -1: no button
};

class CssOutputFormatShown : public CCssOutputPageTest,
                             public ::testing::WithParamInterface<StoredFormat> {};

TEST_P(CssOutputFormatShown, StoredFormatIsShownAndSavedBackUnchanged) {
    // A value without a button, such as 7, must leave all three unchecked and still survive save.
    // A page that fell back to a default button would silently rewrite the user's setting.
    GlobalSettings().outputFormat = GetParam().stored;
    open();
    EXPECT_EQ(shownFormat(), GetParam().shown);
    Click(Child<QWidget>(page, "save"));
    EXPECT_EQ(GlobalSettings().outputFormat, GetParam().stored);
    EXPECT_EQ(value("CSS30DATAOUTPUT", "FORMAT"), std::to_string(GetParam().stored));
    // Saving must keep keys in the file that the page knows nothing about.
    EXPECT_EQ(value("OTHER", "KEEP"), "1");
}

INSTANTIATE_TEST_SUITE_P(Formats, CssOutputFormatShown,
                         ::testing::Values(StoredFormat{0, 0}, StoredFormat{1, 1},
                                           StoredFormat{2, 2}, StoredFormat{7, -1},
                                           StoredFormat{-1, -1}, StoredFormat{3, -1}));

TEST_F(CCssOutputPageTest, ClickingAFormatStoresItAndClearsTheOthers) {
    // Starts with no button checked, so the first click has nothing to clear. The order 2, 0, 1
    // then makes every click a real change, and each one is saved and read back.
    GlobalSettings().outputFormat = 7;
    open();
    for (int format : {2, 0, 1}) {
        Click(button(format));
        EXPECT_EQ(GlobalSettings().outputFormat, format);
        EXPECT_EQ(shownFormat(), format);
        Click(Child<QWidget>(page, "save"));
        EXPECT_EQ(value("CSS30DATAOUTPUT", "FORMAT"), std::to_string(format));
    }
}

TEST_F(CCssOutputPageTest, DirectoryEditAndChooserReachSettingsAndTheFile) {
    GlobalSettings().outputDirectory = "/data/css";
    open();
    auto* edit = Child<QLineEdit>(page, "outputDirectory");
    EXPECT_EQ(edit->text(), "/data/css");

    // A cancelled chooser leaves the edit and the value; a chosen folder replaces both.
    Click(Child<QWidget>(page, "outputDirectoryBrowse"));
    // The chooser opens at the directory currently set. No folder is queued yet, which stands for
    // a cancelled choice.
    EXPECT_EQ(platform.folderInitialPaths.back(), "/data/css");
    EXPECT_EQ(edit->text(), "/data/css");
    EXPECT_EQ(GlobalSettings().outputDirectory, "/data/css");

    platform.folders.push_back("/srv/out");
    Click(Child<QWidget>(page, "outputDirectoryBrowse"));
    EXPECT_EQ(edit->text(), "/srv/out");
    EXPECT_EQ(GlobalSettings().outputDirectory, "/srv/out");

    edit->clear();
    // The typed text must be in the settings before save is clicked; save only carries it on to
    // the file.
    QTest::keyClicks(edit, "/tmp/x");
    EXPECT_EQ(GlobalSettings().outputDirectory, "/tmp/x");
    Click(Child<QWidget>(page, "save"));
    EXPECT_EQ(value("CSS30DATAOUTPUT", "DIR"), "/tmp/x");
}

TEST_F(CCssOutputPageTest, TabIntoTheFormatsLandsOnTheSelectedOne) {
    GlobalSettings().outputFormat = 1;
    open();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The page is the window here: Tab from its last control comes round to its first.
    QWidget* save = Child<QWidget>(page, "save");
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Tab);
    // Format 1 is selected, so Tab has to skip button 0, although it comes first in the group.
    EXPECT_EQ(QApplication::focusWidget(), button(1));
    // The next Tab leaves the group altogether: the radio buttons are one stop, and the arrow keys
    // move within it.
    QTest::keyClick(button(1), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("outputDirectory"));
}

// As a Windows edit: a path the program sets shows its beginning, typing keeps its place.
TEST_F(CCssOutputPageTest, ALongPathShowsItsStartAndTypingKeepsTheCursorWhereItTypes) {
    // 210 characters, meant to be longer than the edit can show, so the cursor position decides
    // which end is visible.
    const std::string path = "/data/" + std::string(200, 'x') + "/out";
    GlobalSettings().outputDirectory = path;
    open();
    auto* edit = Child<QLineEdit>(page, "outputDirectory");
    ASSERT_EQ(edit->text().toStdString(), path);
    EXPECT_EQ(edit->cursorPosition(), 0);

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("/a"));
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    EXPECT_EQ(GlobalSettings().outputDirectory, path + "/a");
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, QStringLiteral("x"));
    // Typing one character at the start leaves the cursor at 1. If the page wrote the text back
    // into the edit on every change, the cursor would jump and the next character would land in
    // the wrong place.
    EXPECT_EQ(edit->cursorPosition(), 1);

    const std::string chosen = "/chosen/" + std::string(200, 'y');
    platform.folders.push_back(chosen);
    Click(Child<QWidget>(page, "outputDirectoryBrowse"));
    EXPECT_EQ(edit->text().toStdString(), chosen);
    // A chosen folder is set by the program, so it shows its start again, even though the cursor
    // stood at 1 before.
    EXPECT_EQ(edit->cursorPosition(), 0);
}

}  // namespace
}  // namespace zaq::test
