/*
 * Checks how the two database pages show, keep and store a data source name, user and password,
 * with the machine's data sources defined through OdbcSandbox. A test usually defines the sources,
 * writes the settings file and then calls openPages, because the pages take both in when they are
 * initialised. It then drives the widgets by mouse and keyboard and compares up to three places:
 * the combo box, the GlobalSettings record in memory and the settings file. The central rule is
 * that a stored name changes only when the operator takes an item, even if no listed source bears
 * it.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "PageTest.h"
#include "pages/CCssDbPage.h"
#include "pages/CCssOutputPage.h"
#include "pages/CDbPage.h"
#include "platform/Encoding.h"
#include "settings/Settings.h"
#include "support/OdbcSandbox.h"

namespace zaq::test {
namespace {

// Builds the text of a system item, so "alpha" becomes "alpha (System DSN)". The suffix belongs to
// the list only; the stored name is expected without it.
std::string S(const std::string& name) {
    return name + " (System DSN)";
}
std::string U(const std::string& name) {
    return name + " (User DSN)";
}

// Both database pages as the main window makes them: the ZAQ page first, which loads the
// settings, then the CSS page.
class DbPageTest : public PageTest {
protected:
    // May be called again within a test: each assignment builds the new page first and then
    // destroys the old one. The pages are not shown here, so tests that click with the mouse call
    // show themselves.
    void openPages() {
        zaqPage = std::make_unique<CDbPage>();
        zaqPage->initialise();
        cssPage = std::make_unique<CCssDbPage>();
        cssPage->initialise();
    }

    // Lets a test run the same steps on either page, with the flag also choosing between the plain
    // settings and their CSS counterparts.
    CDbPage& page(bool css) { return css ? *cssPage : *zaqPage; }

    // A missing widget is reported by name but still returned as null, since the fatal ASSERT
    // macros work only in functions that return void. With T as QWidget it finds a control of
    // whatever kind by name alone.
    template <class T>
    static T* control(QWidget& page, const char* name) {
        T* widget = page.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QComboBox* list(QWidget& page) { return control<QComboBox>(page, "dataSource"); }

    static std::vector<std::string> items(QComboBox* combo) {
        std::vector<std::string> texts;
        for (int i = 0; i < combo->count(); ++i) {
            texts.push_back(combo->itemText(i).toStdString());
        }
        return texts;
    }

    // Reads the record in memory, not the file. The record holds cp1251, so the name is converted
    // to UTF-8 to compare with the literals here.
    static std::string storedName(bool css) {
        const Settings& settings = GlobalSettings();
        return Cp1251ToUtf8((css ? settings.cssDataSource : settings.dataSource).view());
    }

    // The operator moves the selection with the keyboard, item by item from the top.
    static void choose(QComboBox* combo, int index) {
        // Home on an item that is already first changes nothing and so takes nothing;
        // PickShownItem covers taking the item already shown.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(combo, Qt::Key_Down);
        }
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_EQ(combo->currentIndex(), index);
    }

    std::unique_ptr<CDbPage> zaqPage;
    std::unique_ptr<CCssDbPage> cssPage;
};

// The operator opens the list and takes the item it shows with Enter.
void PickShownItem(QComboBox* combo) {
    // The popup has to be on screen before its view gets the key. Enter then makes the combo box
    // send its activated signal even if the index stays the same, which a signal for a changed
    // index would not do.
    combo->setFocus();
    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window()));
    QTest::keyClick(combo->view(), Qt::Key_Return);
}

// One combination of listed sources and stored name, with the list and selection the page must
// show for it. A selected value of -1 means that no item is selected; then none is taken, and
// picked has to equal the name as loaded.
struct ListCase {
    const char* name;
    std::vector<std::string> system;
    std::vector<std::string> user;
    // As the file has it for both pages.
    const char* inFile;
    bool css;
    std::vector<std::string> items;
    int selected;
    // The name the page stores when the operator takes the item it shows.
    const char* picked;
};

// googletest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

// The expected indexes fit a search that starts behind item 0 and reaches item 0 last. With "Both"
// as items 0 and 1 the user item 1 is selected; with "A" in front, or the blank item of the CSS
// page, index 1 is the system item. "Alpha" matches "alpha" at 0 because nothing behind it fits.
// An unlisted name is put at index 0 on the ZAQ page and at 1, behind the blank, on the CSS page.
const ListCase kListCases[] = {
    {"StoredNameMatchesWithoutRegardToCase",
     {"alpha"},
     {"Beta"},
     "Alpha",
     false,
     {S("alpha"), U("Beta")},
     0,
     "alpha"},
    {"CssPageMatchesWithoutRegardToCase",
     {"alpha"},
     {"Beta"},
     "Alpha",
     true,
     {" ", S("alpha"), U("Beta")},
     1,
     "alpha"},
    {"TwiceDefinedNameAsFirstItemFindsTheUserItem",
     {"Both"},
     {"Both"},
     "Both",
     false,
     {S("Both"), U("Both")},
     1,
     "Both"},
    {"TwiceDefinedNameBehindTheFirstItemFindsTheSystemItem",
     {"A", "Both"},
     {"Both"},
     "Both",
     false,
     {S("A"), S("Both"), U("Both")},
     1,
     "Both"},
    {"CssPageFindsTheSystemItemOfATwiceDefinedName",
     {"Both"},
     {"Both"},
     "Both",
     true,
     {" ", S("Both"), U("Both")},
     1,
     "Both"},
    // A data source of another user, or one not made on this machine yet, shows as itself
    // at the head of the list.
    {"UnlistedNameGetsAnItemOfItsOwn",
     {"alpha"},
     {"Beta"},
     "Gamma",
     false,
     {"Gamma", S("alpha"), U("Beta")},
     0,
     "Gamma"},
    {"CssPageShowsAnUnlistedNameBehindTheBlankItem",
     {"alpha"},
     {"Beta"},
     "Gamma",
     true,
     {" ", "Gamma", S("alpha"), U("Beta")},
     1,
     "Gamma"},
    {"EmptyNameSelectsNoItem", {"alpha"}, {}, "", false, {S("alpha")}, -1, ""},
    {"CssPageSelectsTheBlankItemForAnEmptyName", {"alpha"}, {}, "", true, {" ", S("alpha")}, 0, ""},
    // Quoted, the file keeps the blanks: still no CSS database.
    {"CssPageSelectsTheBlankItemForANameOfBlanks",
     {"alpha"},
     {},
     "\"  \"",
     true,
     {" ", S("alpha")},
     0,
     ""},
    {"NoDataSourcesLeaveTheStoredNameAlone", {}, {}, "ZAQ", false, {"ZAQ"}, 0, "ZAQ"},
    {"CssPageWithNoDataSourcesShowsTheBlankAndTheStoredName",
     {},
     {},
     "ZAQ",
     true,
     {" ", "ZAQ"},
     1,
     "ZAQ"},
    {"ANameIsNoMatchForALongerOneWithABlank",
     {"AAA", "AB CD", "ABC"},
     {},
     "ab",
     false,
     {"ab", S("AAA"), S("AB CD"), S("ABC")},
     0,
     "ab"},
    {"ANameIsNoMatchForALongerOne",
     {"AAA", "ABC"},
     {},
     "AB",
     false,
     {"AB", S("AAA"), S("ABC")},
     0,
     "AB"},
    // Only the kind suffix that the page adds is left off.
    {"ASystemSuffixInsideANameIsPartOfIt",
     {"X (System Y)"},
     {},
     "x (system y)",
     true,
     {" ", S("X (System Y)")},
     1,
     "X (System Y)"},
    {"AUserSuffixInsideAUserNameIsPartOfIt",
     {},
     {"X (User Y)"},
     "X (User Y)",
     true,
     {" ", U("X (User Y)")},
     1,
     "X (User Y)"},
    {"AUserSuffixInsideASystemNameIsPartOfIt",
     {"X (User Y)"},
     {},
     "X (User Y)",
     true,
     {" ", S("X (User Y)")},
     1,
     "X (User Y)"},
    // The beginning of a name up to a kind suffix is another name.
    {"ANameCutAtASuffixIsNotTheListedOne",
     {"X (System Y)"},
     {},
     "X",
     false,
     {"X", S("X (System Y)")},
     0,
     "X"},
};

class DbPageListTest : public DbPageTest, public ::testing::WithParamInterface<ListCase> {};

// The page shows the stored name and changes it only when the operator takes an item, also
// the one shown: its own "Сохранить" writes the name as the file had it.
TEST_P(DbPageListTest, ShowsTheStoredDataSourceAndKeepsItUntilAnItemIsTaken) {
    const ListCase& c = GetParam();
    OdbcSandbox::Get().Define(c.system, c.user);
    // Both keys get the same text, so the css flag only decides which page is examined.
    writeSettingsFile(std::string("[DATABASE]\nODBC=") + c.inFile + "\nODBC_CSS=" + c.inFile +
                      "\n");
    openPages();
    std::string stored = c.inFile;
    // Quotes around a value are dropped on loading while the blanks inside stay: the four
    // characters of the quoted case become a name of two blanks.
    if (stored.size() >= 2 && stored.front() == '"') {
        stored = stored.substr(1, stored.size() - 2);
    }
    QComboBox* combo = list(page(c.css));
    EXPECT_EQ(items(combo), c.items);
    EXPECT_EQ(combo->currentIndex(), c.selected);
    // Showing an item must not write it back. The name of two blanks stays two blanks although the
    // blank item is selected, and "Alpha" stays capitalised beside the item "alpha".
    EXPECT_EQ(storedName(c.css), stored);

    show(page(c.css));
    QTest::mouseClick(control<QPushButton>(page(c.css), "save"), Qt::LeftButton);
    EXPECT_EQ(storedName(c.css), stored);
    // The comparison is with inFile, quotes included, so a save has to put back the quotes that
    // protect the blanks.
    EXPECT_EQ(fileValue("DATABASE", c.css ? "ODBC_CSS" : "ODBC"), c.inFile);

    if (c.selected >= 0) {
        PickShownItem(combo);
    }
    // Taking the item stores the spelling of the list: "Alpha" becomes "alpha", and the name of
    // two blanks becomes empty.
    EXPECT_EQ(storedName(c.css), c.picked);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DbPageListTest, ::testing::ValuesIn(kListCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DbPageTest, ChoosingAnItemStoresItsNameAtOnce) {
    OdbcSandbox::Get().Define({"alpha"}, {"Beta"});
    writeSettingsFile("[DATABASE]\nODBC=alpha\nODBC_CSS=alpha\n");
    openPages();
    // The order matters, as every case starts from the selection the last one left. The ZAQ page
    // opens at 0 and goes to 1 and 0; the CSS page opens at 1, because of its blank item, and goes
    // to 2, 0 and 1. No case asks for the item already selected.
    struct {
        bool css;
        int item;
        const char* stored;
    } const cases[] = {
        {false, 1, "Beta"},
        {false, 0, "alpha"},
        {true, 2, "Beta"},
        // The blank item means no CSS database.
        {true, 0, ""},
        {true, 1, "alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.css ? "css " : "zaq ") << c.item);
        choose(list(page(c.css)), c.item);
        EXPECT_EQ(storedName(c.css), c.stored);
    }
}

TEST_F(DbPageTest, AnUnlistedNameStaysOfferedWhileTheOperatorTakesListedSources) {
    OdbcSandbox::Get().Define({"alpha"}, {"Beta"});
    writeSettingsFile("[DATABASE]\nODBC=Gamma\nODBC_CSS=Delta\n");
    openPages();
    // The ZAQ list is Gamma, alpha, Beta; the CSS list is blank, Delta, alpha, Beta. The last case
    // of each page returns to the unlisted name, which works only if its item survived the choice
    // of listed sources.
    struct {
        bool css;
        int item;
        const char* stored;
    } const cases[] = {
        {false, 1, "alpha"}, {false, 2, "Beta"}, {false, 0, "Gamma"},
        {true, 2, "alpha"},  {true, 0, ""},      {true, 1, "Delta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.css ? "css " : "zaq ") << c.item);
        choose(list(page(c.css)), c.item);
        EXPECT_EQ(storedName(c.css), c.stored);
    }
    EXPECT_EQ(items(list(*zaqPage)), (std::vector<std::string>{"Gamma", S("alpha"), U("Beta")}));
}

TEST_F(DbPageTest, PickingTheItemShownAlreadyStoresItsName) {
    OdbcSandbox::Get().Define({"alpha"}, {"Beta"});
    writeSettingsFile("[DATABASE]\nODBC_CSS=alpha\n");
    openPages();
    show(*cssPage);
    // The shown data source is taken again, and the blank item empties the name even when it
    // is picked from itself.
    ASSERT_EQ(list(*cssPage)->currentIndex(), 1);
    // A marker that no item bears: if Enter stored nothing, the name would still be "elsewhere".
    // Without it the old "alpha" would pass the check by itself.
    GlobalSettings().cssDataSource = "elsewhere";
    PickShownItem(list(*cssPage));
    EXPECT_EQ(storedName(true), "alpha");
    choose(list(*cssPage), 0);
    // choose has already emptied the name, so the marker is set again to prove that picking the
    // blank item from itself stores too.
    GlobalSettings().cssDataSource = "elsewhere";
    PickShownItem(list(*cssPage));
    EXPECT_EQ(storedName(true), "");
}

TEST_F(DbPageTest, InitialisationLoadsTheSettingsFileAndShowsTheConnectionReport) {
    OdbcSandbox::Get().Define({"zaq_here"}, {});
    // Cyrillic values show that the cp1251 fields of the record reach the edits as proper Unicode
    // text.
    writeSettingsFile(
        "[DATABASE]\nODBC=zaq_here\nUSER=Иванов\nPASSWORD=пароль\nODBC_CSS=zaq_here\n"
        "USER_CSS=css\nPASSWORD_CSS=secret\n");
    openPages();
    EXPECT_EQ(control<QLineEdit>(*zaqPage, "user")->text().toStdString(), "Иванов");
    EXPECT_EQ(control<QLineEdit>(*zaqPage, "password")->text().toStdString(), "пароль");
    EXPECT_EQ(control<QLineEdit>(*zaqPage, "password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>(*cssPage, "user")->text().toStdString(), "css");
    EXPECT_EQ(control<QLineEdit>(*cssPage, "password")->text().toStdString(), "secret");
    // Loading tried the ZAQ database (no driver here) and said so; the CSS page connects
    // nowhere.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Ошибка при подключении к базе данных");
}

// A data source of another user, or one not made on this machine yet: no button of any page
// changes its name, whatever the machine lists, also in restricted mode, where only "Тест"
// stays open on these pages.
TEST_F(DbPageTest, NoButtonChangesANameThatNoListedSourceBears) {
    struct {
        std::vector<std::string> system, user;
        bool restricted;
    } const cases[] = {
        {{}, {}, false},
        {{"alpha"}, {"Beta"}, false},
        {{"alpha"}, {"Beta"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.system.size() << (c.restricted ? " restricted" : ""));
        OdbcSandbox::Get().Define(c.system, c.user);
        writeSettingsFile("[DATABASE]\nODBC=zaq_elsewhere\nODBC_CSS=css_elsewhere\n");
        // Set before openPages, so that the pages are initialised in the mode under test.
        GlobalSettings().restrictedMode = c.restricted;
        openPages();
        // A page with other settings joins in, and its save is pressed after those of the database
        // pages, so the file checks below cover its write as well.
        CCssOutputPage other;
        other.initialise();
        show(*zaqPage);
        show(*cssPage);
        show(other);
        // A braced list in a range-for needs one element type, hence both pointers are cast to
        // QWidget.
        for (QWidget* widget :
             {static_cast<QWidget*>(zaqPage.get()), static_cast<QWidget*>(cssPage.get())}) {
            for (const char* button : {"save", "test"}) {
                // In restricted mode the save button is disabled and ignores the click; the names
                // must come out the same either way.
                QTest::mouseClick(control<QPushButton>(*widget, button), Qt::LeftButton);
            }
        }
        QTest::mouseClick(control<QPushButton>(other, "save"), Qt::LeftButton);
        EXPECT_EQ(list(*zaqPage)->currentText().toStdString(), "zaq_elsewhere");
        EXPECT_EQ(list(*cssPage)->currentText().toStdString(), "css_elsewhere");
        EXPECT_EQ(fileValue("DATABASE", "ODBC"), "zaq_elsewhere");
        EXPECT_EQ(fileValue("DATABASE", "ODBC_CSS"), "css_elsewhere");
    }
}

TEST_F(DbPageTest, SaveCopiesThePageIntoTheSettingsFile) {
    OdbcSandbox::Get().Define({"alpha"}, {"Beta"});
    // The CSS name starts empty, so its list opens on the blank item. The OTHER section is none of
    // the pages' keys and has to survive both saves.
    writeSettingsFile("[DATABASE]\nODBC=alpha\nODBC_CSS=\n[OTHER]\nKEEP=1\n");
    openPages();
    show(*zaqPage);
    show(*cssPage);
    for (bool css : {false, true}) {
        SCOPED_TRACE(css ? "css" : "zaq");
        // Drops the connection report of initialisation in the first pass and the save message of
        // the ZAQ page in the second, so that exactly one box is left to count.
        platform.boxes.clear();
        // Both indexes mean Beta; the blank item moves it from 1 to 2 on the CSS page.
        choose(list(page(css)), css ? 2 : 1);
        QLineEdit* user = control<QLineEdit>(page(css), "user");
        user->clear();
        type(user, css ? "Петров" : "zaq");
        control<QLineEdit>(page(css), "password")->setText("pw");
        QTest::mouseClick(control<QPushButton>(page(css), "save"), Qt::LeftButton);
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text, "Настройки сохранены!");
    }
    EXPECT_EQ(fileValue("DATABASE", "ODBC"), "Beta");
    EXPECT_EQ(fileValue("DATABASE", "USER"), "zaq");
    EXPECT_EQ(fileValue("DATABASE", "PASSWORD"), "pw");
    EXPECT_EQ(fileValue("DATABASE", "ODBC_CSS"), "Beta");
    EXPECT_EQ(fileValue("DATABASE", "USER_CSS"), "Петров");
    EXPECT_EQ(fileValue("OTHER", "KEEP"), "1");
}

TEST_F(DbPageTest, UserAndPasswordAreCutToTheFieldWhileTheEditKeepsThem) {
    openPages();
    // This letter takes one byte in cp1251 but two in UTF-8, so the test tells which bytes the
    // limit counts: 63 cp1251 bytes keep 63 letters, while 63 bytes of UTF-8 would hold only 31.
    const QString longText(100, QChar(u'ж'));
    for (bool css : {false, true}) {
        control<QLineEdit>(page(css), "user")->setText(longText);
        control<QLineEdit>(page(css), "password")->setText(longText);
        EXPECT_EQ(control<QLineEdit>(page(css), "user")->text(), longText);
    }
    const std::string cut = Utf8ToCp1251(longText.left(63).toStdString());
    const Settings& settings = GlobalSettings();
    for (const auto* field :
         {&settings.user, &settings.password, &settings.cssUser, &settings.cssPassword}) {
        EXPECT_EQ(field->view(), cut);
    }
}

TEST_F(DbPageTest, AdministratorRefillsTheListAndKeepsTheStoredName) {
    OdbcSandbox::Get().Define({"alpha"}, {"Beta"});
    writeSettingsFile("[DATABASE]\nODBC=Beta\nODBC_CSS=Beta\n");
    openPages();
    // The callback plays the operator's changes while the administrator is open, so it must be in
    // place before the button is clicked. It lists the complete new set of sources, not just the
    // added one.
    platform.insideAdministrator = [] { OdbcSandbox::Get().Define({"alpha"}, {"Beta", "New"}); };
    show(*zaqPage);
    show(*cssPage);
    for (bool css : {false, true}) {
        SCOPED_TRACE(css ? "css" : "zaq");
        QComboBox* combo = list(page(css));
        // Beta is deliberately not the first item: a refill that left the selection at the top
        // would be caught by the same check after the click.
        ASSERT_EQ(combo->currentIndex(), css ? 2 : 1);
        QTest::mouseClick(control<QPushButton>(page(css), "odbcAdministrator"), Qt::LeftButton);
        std::vector<std::string> expected = {S("alpha"), U("Beta"), U("New")};
        if (css) {
            // The blank item stays: no CSS database remains a choice.
            expected.insert(expected.begin(), " ");
        }
        EXPECT_EQ(items(combo), expected);
        EXPECT_EQ(combo->currentIndex(), css ? 2 : 1);
        EXPECT_EQ(storedName(css), "Beta");
    }
    EXPECT_EQ(platform.administratorCalls, 2);
}

// The administrator makes the stored data source of one page and removes that of the other:
// each list then shows its stored name, listed or on an item of its own, and a save keeps both.
TEST_F(DbPageTest, AfterTheAdministratorEachListShowsItsStoredName) {
    OdbcSandbox::Get().Define({"alpha"}, {"Beta"});
    // At first "gamma" is unlisted and has its own item at 0. Once the administrator defines
    // "Gamma", the names match without regard to case, so the own item goes and index 1 is
    // selected. "Beta" goes the other way: no longer listed, it gets its own item behind the
    // blank.
    writeSettingsFile("[DATABASE]\nODBC=gamma\nODBC_CSS=Beta\n");
    openPages();
    platform.insideAdministrator = [] { OdbcSandbox::Get().Define({"alpha"}, {"Gamma"}); };
    show(*zaqPage);
    show(*cssPage);
    QTest::mouseClick(control<QPushButton>(*zaqPage, "odbcAdministrator"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(*cssPage, "odbcAdministrator"), Qt::LeftButton);
    EXPECT_EQ(items(list(*zaqPage)), (std::vector<std::string>{S("alpha"), U("Gamma")}));
    EXPECT_EQ(list(*zaqPage)->currentIndex(), 1);
    EXPECT_EQ(items(list(*cssPage)),
              (std::vector<std::string>{" ", "Beta", S("alpha"), U("Gamma")}));
    EXPECT_EQ(list(*cssPage)->currentIndex(), 1);
    QTest::mouseClick(control<QPushButton>(*zaqPage, "save"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(*cssPage, "save"), Qt::LeftButton);
    // Still in lower case: the refill selected the item "Gamma", but no operator took it, so the
    // save keeps the old spelling.
    EXPECT_EQ(fileValue("DATABASE", "ODBC"), "gamma");
    EXPECT_EQ(fileValue("DATABASE", "ODBC_CSS"), "Beta");
}

TEST_F(DbPageTest, AdministratorWithNoDataSourcesLeavesTheBlankItem) {
    OdbcSandbox::Get().Define({"alpha"}, {});
    // This test writes no settings file, and the CSS name is empty; hence no item for an unlisted
    // name joins the blank one after the refill.
    openPages();
    platform.insideAdministrator = [] { OdbcSandbox::Get().Define({}, {}); };
    show(*cssPage);
    QTest::mouseClick(control<QPushButton>(*cssPage, "odbcAdministrator"), Qt::LeftButton);
    EXPECT_EQ(items(list(*cssPage)), std::vector<std::string>{" "});
    EXPECT_EQ(list(*cssPage)->currentIndex(), 0);
    EXPECT_EQ(storedName(true), "");
}

TEST_F(DbPageTest, RestrictedModeLocksTheListSaveAndAdministratorOnly) {
    OdbcSandbox::Get().Define({"alpha"}, {});
    writeSettingsFile("[DATABASE]\nODBC=alpha\nUSER=old\n");
    for (bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "restricted" : "free");
        // Set before openPages, which replaces the pages of the first pass, so both modes are
        // checked on freshly initialised pages.
        GlobalSettings().restrictedMode = restricted;
        openPages();
        for (bool css : {false, true}) {
            for (const char* name : {"odbcAdministrator", "dataSource", "save"}) {
                EXPECT_EQ(control<QWidget>(page(css), name)->isEnabled(), !restricted) << name;
            }
            for (const char* name : {"user", "password", "test"}) {
                EXPECT_TRUE(control<QWidget>(page(css), name)->isEnabled()) << name;
            }
        }
    }
    // What is typed still reaches Settings.
    show(*zaqPage);
    // The pages are still those of the restricted pass, so this types into a page whose list and
    // save button are locked.
    QLineEdit* user = control<QLineEdit>(*zaqPage, "user");
    // With the old text selected, the first key replaces it; otherwise "new" would be added to
    // "old".
    user->selectAll();
    type(user, "new");
    EXPECT_EQ(GlobalSettings().user, std::string_view("new"));
}

TEST_F(DbPageTest, TabOrderRunsTopToBottomAndTestLast) {
    openPages();
    for (bool css : {false, true}) {
        SCOPED_TRACE(css ? "css" : "zaq");
        // Six steps give seven names, the starting control included. Ending where it began shows
        // that the six controls form a closed ring.
        EXPECT_EQ(tabOrder(control<QWidget>(page(css), "odbcAdministrator"), 6),
                  (std::vector<std::string>{"odbcAdministrator", "dataSource", "user", "password",
                                            "save", "test", "odbcAdministrator"}));
    }
}

}  // namespace
}  // namespace zaq::test
