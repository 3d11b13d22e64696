/*
 * Drives the phase list dialog as an operator would: the tests fill the shared settings, open the
 * dialog, change ticks and press a button, then compare the stored text. That text is a run of
 * names, each closed by ";", and it is followed both ways, from stored names to ticked rows and
 * from ticked rows back to names. The settings are filled before the dialog is constructed,
 * because the ticks have to mirror them once it is shown.
 */
#include <QListWidget>
#include <QTest>

#include "SettingsPageTest.h"
#include "pages/CPhaseListDialog.h"
#include "settings/PhaseNames.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

class CPhaseListDialogTest : public SettingsPageTest {
protected:
    // Positions (from 1) of the ticked items.
    static std::vector<int> ticked(const QListWidget& list) {
        // Counting from 1 makes row 0, "P", come out as 1, so the expected positions are one
        // higher than the indexes passed to item().
        std::vector<int> positions;
        for (int i = 0; i < list.count(); ++i) {
            if (list.item(i)->checkState() == Qt::Checked) {
                positions.push_back(i + 1);
            }
        }
        return positions;
    }
};

// Spot checks at rows 0, 20, 39, 51 and 59 pin the table order. Sorting the list or inserting a
// name would shift them, and with them the positions expected by the selection cases below.
TEST_F(CPhaseListDialogTest, ListHoldsTheSixtyNamesInTableOrderUnsorted) {
    CPhaseListDialog dialog(PhaseSet::Teleseismic);
    auto* list = Child<QListWidget>(dialog, "phases");
    ASSERT_EQ(list->count(), 60);
    EXPECT_EQ(list->item(0)->text(), "P");
    EXPECT_EQ(list->item(20)->text(), "PP");
    EXPECT_EQ(list->item(39)->text(), "pP");
    EXPECT_EQ(list->item(51)->text(), "_");
    EXPECT_EQ(list->item(59)->text(), "AMS");
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_TRUE(list->item(i)->flags() & Qt::ItemIsUserCheckable);
    }
    // Top-to-bottom flow with wrapping lays the names out in columns, so table order runs down one
    // column before starting the next.
    EXPECT_EQ(list->flow(), QListView::TopToBottom);
    EXPECT_TRUE(list->isWrapping());
}

// The stored text goes in before the dialog opens, the positions say which rows must then be
// ticked, and the remembered text is what accepting leaves behind. First and last differ where the
// input is unordered, repeated or unknown: "XYZ;P;" comes back as "P;".
struct Selection {
    const char* stored;
    std::vector<int> ticked;
    const char* remembered;
};

class PhaseSelectionShown : public CPhaseListDialogTest,
                            public ::testing::WithParamInterface<Selection> {};

// Names match whole and by case: "PP;" ticks position 21 and not "P", while "p;PN;" ticks nothing
// and is remembered as empty text. Output follows the table and not the input, which turns "S;P;"
// into "P;S;".
TEST_P(PhaseSelectionShown, StoredNamesAreTickedExactlyAndRememberedInTableOrder) {
    const Selection& s = GetParam();
    GlobalSettings().teleseismicPhases = s.stored;
    CPhaseListDialog dialog(PhaseSet::Teleseismic);
    dialog.show();
    EXPECT_EQ(ticked(*Child<QListWidget>(dialog, "phases")), s.ticked);
    Click(Child<QWidget>(dialog, "remember"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(GlobalSettings().teleseismicPhases, s.remembered);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, PhaseSelectionShown,
    ::testing::Values(Selection{"", {}, ""}, Selection{"Pn;Pg;", {5, 6}, "Pn;Pg;"},
                      Selection{"pP;", {40}, "pP;"}, Selection{"sS;", {43}, "sS;"},
                      Selection{"PP;", {21}, "PP;"}, Selection{"S;P;", {1, 2}, "P;S;"},
                      Selection{"XYZ;P;", {1}, "P;"}, Selection{"P;P;", {1}, "P;"},
                      Selection{"p;PN;", {}, ""}, Selection{";;Lg;;", {12}, "Lg;"},
                      // A hand-edited file may leave the last name without its ";".
                      Selection{"AMS;Pn", {5, 60}, "Pn;AMS;"},
                      Selection{"AMS;P;Tk;_;", {1, 52, 56, 60}, "P;_;Tk;AMS;"}));

// This is the longest selection the list can produce, and it must fit the settings field uncut.
// The first three names take 2 + 2 + 6 = 10 characters and the last three 3 times 4 = 12, hence
// the two substring lengths.
TEST_F(CPhaseListDialogTest, AllSixtyTickedGiveThe251CharacterString) {
    CPhaseListDialog dialog(PhaseSet::Local);
    dialog.show();
    auto* list = Child<QListWidget>(dialog, "phases");
    for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setCheckState(Qt::Checked);
    }
    Click(Child<QWidget>(dialog, "remember"));
    const std::string stored = GlobalSettings().localPhases.str();
    EXPECT_EQ(stored.size(), 251u);
    EXPECT_EQ(stored.substr(0, 10), "P;S;PKiKP;");
    EXPECT_EQ(stored.substr(stored.size() - 12), "AML;AMB;AMS;");
}

TEST_F(CPhaseListDialogTest, EachSetHasItsTitleAndTouchesOnlyItsOwnSelection) {
    struct Case {
        int set;
        const char* title;
        FixedText<512> Settings::*field;  // nullptr: the set has no list
    };
    const Case cases[] = {
        {0, "Телесейсмический", &Settings::teleseismicPhases},
        {1, "Региональный", &Settings::regionalPhases},
        {2, "Локальный", &Settings::localPhases},
        {3, "", nullptr},
        {-1, "", nullptr},
        {9, "", nullptr},
    };
    for (const Case& c : cases) {
        // The three selections get different texts on every pass, so a write to the wrong set
        // shows up as a changed neighbour and nothing carries over from the previous case.
        Settings& settings = GlobalSettings();
        settings.teleseismicPhases = "P;";
        settings.regionalPhases = "Pn;";
        settings.localPhases = "Pg;";
        // The cast carries plain numbers such as -1 and 9 to the constructor. For a set without a
        // list the dialog still opens, with an empty title and no ticks.
        CPhaseListDialog dialog(static_cast<PhaseSet>(c.set));
        dialog.show();
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title) << c.set;
        auto* list = Child<QListWidget>(dialog, "phases");
        if (!c.field) {
            EXPECT_TRUE(ticked(*list).empty()) << c.set;
        }
        list->item(1)->setCheckState(Qt::Checked);  // S
        Click(Child<QWidget>(dialog, "remember"));
        for (auto field :
             {&Settings::teleseismicPhases, &Settings::regionalPhases, &Settings::localPhases}) {
            const char* before = field == &Settings::teleseismicPhases ? "P;"
                                 : field == &Settings::regionalPhases  ? "Pn;"
                                                                       : "Pg;";
            // When c.field is null no member pointer matches, so all three selections must be
            // unchanged although S was ticked and remembered. For set 1 the regional text must
            // gain "S;" while the others stay "P;" and "Pg;".
            if (field == c.field) {
                EXPECT_NE((settings.*field).view(), before) << c.set;
                EXPECT_NE((settings.*field).view().find("S;"), std::string_view::npos);
            } else {
                EXPECT_EQ(settings.*field, before) << c.set;
            }
        }
    }
}

TEST_F(CPhaseListDialogTest, CancelOrEscapeAfterChangingTicksLeavesTheSelection) {
    GlobalSettings().regionalPhases = "Pn;Sn;";
    for (bool escape : {false, true}) {
        CPhaseListDialog dialog(PhaseSet::Regional);
        dialog.show();
        auto* list = Child<QListWidget>(dialog, "phases");
        // Rows 4 and 0 are "Pn" and "P", so accepting these changes would give "P;Sn;". One
        // removed and one added tick are thus both shown to be dropped.
        list->item(4)->setCheckState(Qt::Unchecked);
        list->item(0)->setCheckState(Qt::Checked);
        if (escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            Click(Child<QWidget>(dialog, "cancel"));
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(GlobalSettings().regionalPhases, "Pn;Sn;");
    }
}

}  // namespace
}  // namespace zaq::test
