/*
 * Checks the page that picks the active phase set, through its radio buttons, list buttons, save
 * button and keyboard focus. Clicks change the shared settings at once, and the settings file
 * changes when the page is saved, so the tests look at the two places separately. The stored set
 * is put into the settings before open(), which loads the page from them.
 */
#include <QApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include "SettingsPageTest.h"
#include "pages/CPhaseSetPage.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

// Object names of the radio buttons, indexed by the stored set number: kRadios[2] is the button
// for activePhaseSet 2.
constexpr const char* kRadios[] = {"teleseismic", "regional", "local", "full"};

class CPhaseSetPageTest : public SettingsPageTest {
protected:
    // The page is constructed with the fixture, before the test body runs, so settings made by a
    // test reach it through initialise() here.
    void open() {
        page.initialise();
        page.show();
    }
    // Looks at all four buttons instead of stopping at the first checked one, so a broken
    // exclusive group fails the test. The result is -1 when none is checked.
    int shownSet() {
        int shown = -1;
        for (int set = 0; set < 4; ++set) {
            if (Child<QRadioButton>(page, kRadios[set])->isChecked()) {
                EXPECT_EQ(shown, -1) << "two sets selected";
                shown = set;
            }
        }
        return shown;
    }
    void save() { Click(Child<QWidget>(page, "save")); }

    CPhaseSetPage page;
};

TEST_F(CPhaseSetPageTest, RadioButtonsNameTheSetsAndOnlyThreeHaveAList) {
    const char* captions[] = {"Телесейсмический", "Региональный", "Локальный", "Полный"};
    for (int set = 0; set < 4; ++set) {
        EXPECT_EQ(Child<QRadioButton>(page, kRadios[set])->text(), captions[set]);
    }
    EXPECT_NE(page.findChild<QWidget*>("teleseismicList"), nullptr);
    EXPECT_NE(page.findChild<QWidget*>("regionalList"), nullptr);
    EXPECT_NE(page.findChild<QWidget*>("localList"), nullptr);
    EXPECT_EQ(page.findChild<QWidget*>("fullList"), nullptr);
}

// Pairs the number in the settings with the button expected to be checked, -1 standing for none.
struct Active {
    std::int16_t stored;
    int shown;
};

class ActiveSetShown : public CPhaseSetPageTest, public ::testing::WithParamInterface<Active> {};

// A number without a button, such as 7 or -1, checks nothing and must survive the save as it was,
// not be replaced by a default. The unrelated key shows that the save keeps other sections.
TEST_P(ActiveSetShown, StoredSetIsShownAndSavedBackUnchanged) {
    GlobalSettings().activePhaseSet = GetParam().stored;
    open();
    EXPECT_EQ(shownSet(), GetParam().shown);
    save();
    EXPECT_EQ(value("PRESELECTED PHASES", "ACTIVE"), std::to_string(GetParam().stored));
    EXPECT_EQ(value("OTHER", "KEEP"), "1");
}

INSTANTIATE_TEST_SUITE_P(Sets, ActiveSetShown,
                         ::testing::Values(Active{0, 0}, Active{1, 1}, Active{2, 2}, Active{3, 3},
                                           Active{7, -1}, Active{-1, -1}));

TEST_F(CPhaseSetPageTest, ClickingASetStoresItAndTheSaveWritesIt) {
    // Starting from 7 leaves no button checked, so the first click has to select a set from
    // nothing. Each later number differs from the one before, which makes every click a real
    // change.
    GlobalSettings().activePhaseSet = 7;
    open();
    for (int set : {2, 3, 0, 1}) {
        Click(Child<QWidget>(page, kRadios[set]));
        EXPECT_EQ(GlobalSettings().activePhaseSet, set);
        EXPECT_EQ(shownSet(), set);
    }
    Click(Child<QWidget>(page, "local"));
    save();
    EXPECT_EQ(value("PRESELECTED PHASES", "ACTIVE"), "2");
}

TEST_F(CPhaseSetPageTest, ListButtonsOpenTheirSetsListAndOnlyRememberStores) {
    struct Case {
        const char* button;
        const char* title;
        FixedText<512> Settings::*field;
        bool remember;
        const char* after;
    };
    const Case cases[] = {
        {"teleseismicList", "Телесейсмический", &Settings::teleseismicPhases, true, "P;S;"},
        {"regionalList", "Региональный", &Settings::regionalPhases, false, "S;"},
        {"localList", "Локальный", &Settings::localPhases, true, "P;S;"},
    };
    open();
    for (const Case& c : cases) {
        // All three lists restart from "S;", so ticking row 0 gives "P;S;" if remembered and
        // leaves "S;" if cancelled.
        GlobalSettings().teleseismicPhases = "S;";
        GlobalSettings().regionalPhases = "S;";
        GlobalSettings().localPhases = "S;";
        QString title;
        // The script is set up before the click because it acts on the dialog while that click is
        // still being handled. The title is copied out for checking afterwards.
        DialogScript script([&](QDialog& dialog) {
            title = dialog.windowTitle();
            Child<QListWidget>(dialog, "phases")->item(0)->setCheckState(Qt::Checked);
            Click(Child<QWidget>(dialog, c.remember ? "remember" : "cancel"));
        });
        Click(Child<QWidget>(page, c.button));
        ASSERT_TRUE(script.ran());
        EXPECT_EQ(title.toStdString(), c.title);
        EXPECT_EQ(GlobalSettings().*c.field, c.after) << c.button;
    }
    // The dialog never writes the file.
    EXPECT_EQ(value("PRESELECTED PHASES", "Teleseismic"), std::nullopt);
    // The last pass reset every list to "S;" and then remembered P for the local one. The save
    // therefore writes "S;" for the teleseismic set, although an earlier pass had made it "P;S;".
    save();
    EXPECT_EQ(value("PRESELECTED PHASES", "Teleseismic"), "S;");
    EXPECT_EQ(value("PRESELECTED PHASES", "Local"), "P;S;");
}

// A set is one tab stop, on its selected button, as in a Windows dialog's group.
TEST_F(CPhaseSetPageTest, TabIntoTheSetsLandsOnTheSelectedOne) {
    GlobalSettings().activePhaseSet = 2;
    open();
    page.activateWindow();
    // Focus moves are only meaningful in the active window; without this wait focusWidget() could
    // be null or belong elsewhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Puts the focus on one control, sends the key to it and returns the object name of the
    // control that has the focus afterwards. Qt expects Shift to accompany Key_Backtab, so the
    // modifier depends on the key.
    auto after = [](QWidget* from, Qt::Key key) {
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget()->objectName().toStdString();
    };
    // The page is the window here: Tab from its last control comes round to its first.
    EXPECT_EQ(after(Child<QWidget>(page, "save"), Qt::Key_Tab), "local");
    // Entering backwards must also land on the checked button, not on the last button of the
    // group.
    EXPECT_EQ(after(Child<QWidget>(page, "teleseismicList"), Qt::Key_Backtab), "local");
    EXPECT_EQ(after(Child<QWidget>(page, "local"), Qt::Key_Tab), "teleseismicList");
    EXPECT_EQ(after(Child<QWidget>(page, "localList"), Qt::Key_Tab), "save");

    // Checking another button must move the tab stop with it.
    Click(Child<QWidget>(page, "full"));
    EXPECT_EQ(after(Child<QWidget>(page, "save"), Qt::Key_Tab), "full");
    // The arrows still move the selection inside the set.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // Up from "full", number 3, selects "local", number 2, and the next Tab into the group must
    // follow that change as well.
    EXPECT_EQ(shownSet(), 2);
    EXPECT_EQ(after(Child<QWidget>(page, "save"), Qt::Key_Tab), "local");
}

}  // namespace
}  // namespace zaq::test
