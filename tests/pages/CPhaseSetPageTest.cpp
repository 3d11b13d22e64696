#include <QListWidget>
#include <QRadioButton>

#include "SettingsPageTest.h"
#include "pages/CPhaseSetPage.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

constexpr const char* kRadios[] = {"teleseismic", "regional", "local", "full"};

class CPhaseSetPageTest : public SettingsPageTest {
protected:
    void open() {
        page.initialise();
        page.show();
    }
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

struct Active {
    std::int16_t stored;
    int shown;
};

class ActiveSetShown : public CPhaseSetPageTest, public ::testing::WithParamInterface<Active> {};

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
        GlobalSettings().teleseismicPhases = "S;";
        GlobalSettings().regionalPhases = "S;";
        GlobalSettings().localPhases = "S;";
        QString title;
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
    save();
    EXPECT_EQ(value("PRESELECTED PHASES", "Teleseismic"), "S;");
    EXPECT_EQ(value("PRESELECTED PHASES", "Local"), "P;S;");
}

}  // namespace
}  // namespace zaq::test
