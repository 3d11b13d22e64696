/*
 * Drives the main window with simulated clicks and keys and checks what the operator would see:
 * its size and place, the visible page, the captions, the focus and the files left on disk. Tests
 * open their own window through the fixture, which gives them fresh settings and a fresh Windows
 * directory. The parameterised suites repeat one body over start-up switches, pages, ways of
 * closing and screens. The layout checks first collect the controls of a page and then map them
 * into one common coordinate system, as positions in Qt are relative to the parent.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTest>
#include <optional>
#include <set>

#include "AppTest.h"
#include "app/CMainDialog.h"
#include "app/CResultView.h"
#include "app/CTabControl.h"
#include "pages/CSettingsPage.h"
#include "settings/Settings.h"
#include "support/qt/TemplatePixels.h"

namespace zaq::test {
namespace {

// Matches the object name, not the caption, and gives null for a name that no push button carries.
QPushButton* Button(CMainDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Only the page of the current tab can be seen.
std::vector<int> VisiblePages(const CMainDialog& dialog) {
    // The indices come out in ascending order. Comparing the result with a list of one index
    // therefore proves both that this page is shown and that the others are hidden.
    std::vector<int> visible;
    for (int i = 0; i < dialog.pageCount(); ++i) {
        if (dialog.page(i)->isVisible()) {
            visible.push_back(i);
        }
    }
    return visible;
}

// Centred on the screen, give or take the rounding of odd sizes.
void ExpectCentred(const QWidget& window) {
    // The available area leaves out taskbars, and the frame geometry counts the title bar, so it
    // is the window as a whole that must be centred.
    const QPoint centre = QApplication::primaryScreen()->availableGeometry().center();
    const QPoint offset = window.frameGeometry().center() - centre;
    EXPECT_LE(std::abs(offset.x()), 2) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 2) << offset.y();
}

// Adds nothing to the fixture; it gives the plain tests a suite name apart from the parameterised
// ones.
class MainDialogTest : public AppTest {};

// One command line and what it must lead to. The two results are independent of each other: `chkdb
// zaq` expects both restricted mode and a check. checkRuns is a count and not a flag, since a
// repeated switch runs the check again.
struct StartCase {
    const char* name;
    std::vector<std::string> arguments;
    bool restricted;
    int checkRuns;
    // From the settings file unless the command line names one.
    const char* dataSource = "ZaqAppTestNoSuchSource";
};

// AppTest is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class StartUpTest : public AppTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUpTest, SwitchesSetRestrictedModeAndRunChecksAfterTheFirstPageLoaded) {
    const StartCase& c = GetParam();
    auto dialog = open(c.arguments);

    EXPECT_EQ(GlobalSettings().restrictedMode, c.restricted);
    // The first page loaded the settings before any check ran.
    EXPECT_EQ(GlobalSettings().dataSource, c.dataSource);
    ASSERT_EQ(dialog->tabControl()->currentIndex(), 0);
    EXPECT_EQ(VisiblePages(*dialog), std::vector<int>{0});

    // One value decides the expected size, the two extra buttons and the text of the pane, so a
    // window that expands without a check, or checks without expanding, fails.
    const bool expanded = c.checkRuns > 0;
    EXPECT_EQ(dialog->size(), expanded ? dialog->fullSize() : dialog->collapsedSize());
    EXPECT_TRUE(Button(*dialog, "check")->isVisible());
    EXPECT_EQ(Button(*dialog, "writeResults")->isVisible(), expanded);
    EXPECT_EQ(Button(*dialog, "closeView")->isVisible(), expanded);

    // Each run ends with the same line; the pane keeps only the last run.
    const std::string end = "Checking complete...";
    // For `chkdb chkdb` the platform's report must hold the line twice and the pane once. Each
    // search goes on one character past the last find, as it would otherwise stop at the same
    // place for ever.
    size_t runs = 0;
    for (size_t at = platform.report.find(end); at != std::string::npos;
         at = platform.report.find(end, at + 1)) {
        ++runs;
    }
    EXPECT_EQ(runs, static_cast<size_t>(c.checkRuns));
    const QString pane = dialog->resultView()->reportText();
    EXPECT_EQ(pane.count(QString::fromStdString(end)), expanded ? 1 : 0);
    if (expanded) {
        // Starting with the first line of a run shows that nothing from before it is left above.
        EXPECT_TRUE(pane.startsWith(QStringLiteral("Trying to get database type...")))
            << pane.toStdString();
    }

    ExpectCentred(*dialog);
}

// The first field becomes the test's name, so it must be unique and made of characters GoogleTest
// allows. The near misses, such as `--chkdb` and `zaq.ini`, share one row: a single one taken for
// a switch would change the outcome. `ODBC=chkdb` must name the data source, which arrives in
// capitals, without starting a check.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartUpTest,
    ::testing::Values(
        StartCase{"NoArguments", {}, false, 0}, StartCase{"CheckInCapitals", {"-CHKDB"}, false, 1},
        StartCase{"CheckInMixedCase", {"/ChkDb"}, false, 1},
        StartCase{"RestrictedWithSlash", {"/zaq"}, true, 0},
        StartCase{"RestrictedInCapitals", {"-ZAQ"}, true, 0},
        StartCase{"FormsWithMoreCharactersAreNoSwitches",
                  {"--chkdb", "chkdb.exe", "/chkdb=1", " chkdb", "zaqq", "-zaq-", "zaq.ini"},
                  false,
                  0},
        StartCase{"ConnectionWordIsNoSwitch", {"ODBC=chkdb"}, false, 0, "CHKDB"},
        StartCase{"CheckTwiceRunsTwice", {"chkdb", "chkdb"}, false, 2},
        StartCase{"RestrictedAfterCheck", {"chkdb", "zaq"}, true, 1},
        StartCase{"RestrictedBeforeCheck", {"-zaq", "/chkdb"}, true, 1}),
    [](const ::testing::TestParamInfo<StartCase>& test) { return test.param.name; });

TEST_F(MainDialogTest, TemplateSizeComesFromTheDialogFontAsWindowsConvertsIt) {
    auto dialog = open();
    const QFontMetrics metrics(dialog->font());
    // Windows' average character width: the width of the 52 letters over 26, plus one, then
    // halved, which rounds to the nearest pixel. A sum of 338 gives 13, then 14 / 2 = 7, where the
    // exact average is 6.5.
    const int sum = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int average = (sum / 26 + 1) / 2;
    const int height = metrics.height();
    // MulDiv rounds halves up.
    EXPECT_EQ(dialog->fullSize(), QSize((562 * average + 2) / 4, (255 * height + 4) / 8));

    const QRect pane = dialog->resultView()->geometry();
    EXPECT_EQ(pane,
              QRect((262 * average + 2) / 4, 0, (299 * average + 2) / 4, (254 * height + 4) / 8));
    // Collapsed, the window ends just before the pane.
    EXPECT_EQ(dialog->width(), dialog->fullSize().width() - pane.width() - 2);
    EXPECT_EQ(dialog->height(), dialog->fullSize().height());
    EXPECT_LE(dialog->width(), pane.left());
    // The operator cannot resize it.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(MainDialogTest, CheckExpandsAndClosingTheViewCollapsesBothCentred) {
    auto dialog = open();
    // Kept to prove that closing the view brings back this very size and not merely a smaller one.
    const QSize collapsed = dialog->size();

    QTest::mouseClick(Button(*dialog, "check"), Qt::LeftButton);
    EXPECT_EQ(dialog->size(), dialog->fullSize());
    ExpectCentred(*dialog);
    EXPECT_TRUE(Button(*dialog, "writeResults")->isVisible());
    EXPECT_TRUE(Button(*dialog, "closeView")->isVisible());
    const QString report = dialog->resultView()->reportText();

    QTest::mouseClick(Button(*dialog, "closeView"), Qt::LeftButton);
    EXPECT_EQ(dialog->size(), collapsed);
    ExpectCentred(*dialog);
    EXPECT_FALSE(Button(*dialog, "writeResults")->isVisible());
    EXPECT_FALSE(Button(*dialog, "closeView")->isVisible());
    // Closing hides the pane but keeps its text; only the next check clears it.
    EXPECT_EQ(dialog->resultView()->reportText(), report);

    // The next check starts from an empty pane.
    dialog->resultView()->appendLog(QStringLiteral("left over\r\n"));
    QTest::mouseClick(Button(*dialog, "check"), Qt::LeftButton);
    EXPECT_FALSE(dialog->resultView()->reportText().contains(QStringLiteral("left over")));
    EXPECT_EQ(dialog->size(), dialog->fullSize());
}

TEST_F(MainDialogTest, ShowsTheTabsInTheirOrderAndEveryPageBelowTheRows) {
    auto dialog = open();
    CTabControl* tabs = dialog->tabControl();
    // Other tests address pages by number, such as 4 for the curves and 2 for the directories, so
    // a change of this order has to be carried over to them.
    const QStringList expected = {QStringLiteral("БД ZAQ"),
                                  QStringLiteral("БД CSS"),
                                  QStringLiteral("Каталоги"),
                                  QStringLiteral("Дополнительно"),
                                  QStringLiteral("Годографы"),
                                  QStringLiteral("Активный набор фаз"),
                                  QStringLiteral("Параметры сохранения данных в формате CSS 3.0"),
                                  QStringLiteral("Список отображений каталогов")};
    ASSERT_EQ(tabs->count(), expected.size());
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_EQ(tabs->caption(i), expected[i]);
        EXPECT_EQ(tabs->page(i), dialog->page(i));
    }
    // Repeated for each selected tab, because tabs in several rows may change places with the
    // selection, and a row must not slide over a page then either. The pages that are hidden at
    // the moment are measured too.
    for (int selected = 0; selected < tabs->count(); ++selected) {
        tabs->setCurrentIndex(selected);
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            EXPECT_TRUE(tabs->rect().contains(tab)) << i;
            for (int p = 0; p < dialog->pageCount(); ++p) {
                EXPECT_GE(dialog->page(p)->geometry().top(), tab.bottom()) << i << " " << p;
            }
        }
    }
}

// name labels the test in the output; tab is an index into the tab control and into the dialog's
// pages alike.
struct PageCase {
    const char* name;
    int tab;
};

// GoogleTest finds this overload through the parameter's namespace and prints the name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const PageCase& page, std::ostream* out) {
    *out << page.name;
}

class PageFitTest : public AppTest, public ::testing::WithParamInterface<PageCase> {};

// The size a control needs to show its caption whole. A caption that wraps needs its longest
// word across and its lines down; a push button of fixed size (the "..." buttons) its caption
// within the style's margins; any other control its size hint.
QSize CaptionNeeds(const QWidget& control) {
    // Comes first because the size hint of a wrapping label describes a shape of Qt's choosing.
    // What counts is the height it needs at the width it was really given.
    if (control.hasHeightForWidth()) {
        return QSize(control.minimumSizeHint().width(), control.heightForWidth(control.width()));
    }
    // An equal minimum and maximum mark a fixed size. The size hint of such a button may ask for
    // more room than its text takes, so the text is measured instead; TextShowMnemonic keeps the &
    // of a shortcut from being counted as a character.
    if (const auto* button = qobject_cast<const QPushButton*>(&control);
        button && button->minimumSize() == button->maximumSize()) {
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        return text + QSize(margin, margin);
    }
    if (qobject_cast<const QGroupBox*>(&control)) {
        // Its title.
        return control.minimumSizeHint();
    }
    return control.sizeHint();
}

// Accepts a label, a button or a group box only, the three kinds that CaptionedControls collects:
// the last cast is used without a test for null.
QString Caption(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->text();
    }
    // QAbstractButton takes in check boxes and radio buttons as well as push buttons.
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        return button->text();
    }
    return qobject_cast<const QGroupBox*>(&control)->title();
}

// The controls of a page that carry a caption, the headers of its list views aside.
std::vector<QWidget*> CaptionedControls(QWidget& page) {
    std::vector<QWidget*> controls;
    for (QWidget* child : page.findChildren<QWidget*>()) {
        const bool captioned = qobject_cast<QLabel*>(child) ||
                               qobject_cast<QAbstractButton*>(child) ||
                               qobject_cast<QGroupBox*>(child);
        bool inList = false;
        // Climbs from the child to the page. An item view met on the way marks the child as part
        // of a list, and stopping at the page keeps whatever encloses the page out of the
        // question.
        for (QWidget* up = child->parentWidget(); up && up != &page; up = up->parentWidget()) {
            inList = inList || qobject_cast<QAbstractItemView*>(up);
        }
        // isVisibleTo asks whether the child would show if the page did, so a control hidden on
        // purpose is left out.
        if (captioned && !inList && child->isVisibleTo(&page)) {
            controls.push_back(child);
        }
    }
    return controls;
}

// The climb begins at the parent, so a widget is not its own ancestor, and it ends with false once
// the top window has been passed.
bool IsAncestor(const QWidget* ancestor, const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (up == ancestor) {
            return true;
        }
    }
    return false;
}

// The window cannot grow: each page must fit below the rows of tabs, and every caption on it
// must reach the screen whole, neither cut by its own size or a box around it nor covered by
// another control.
TEST_P(PageFitTest, PageFitsBelowTheTabsAndShowsEveryCaptionWhole) {
    auto dialog = open();
    CTabControl* tabs = dialog->tabControl();
    tabs->setCurrentIndex(GetParam().tab);
    QWidget* page = dialog->page(GetParam().tab);
    ASSERT_TRUE(page->isVisible());

    EXPECT_TRUE(tabs->pageArea().contains(page->geometry()));
    EXPECT_LE(page->minimumSizeHint().width(), page->width());
    // A page with wrapping captions grows taller as it gets narrower, so its height is asked for
    // at its real width. Other pages have a single minimum height.
    const int needed = page->hasHeightForWidth() ? page->heightForWidth(page->width())
                                                 : page->minimumSizeHint().height();
    EXPECT_LE(needed, page->height());

    const std::vector<QWidget*> controls = CaptionedControls(*page);
    // With an empty list the loops below would pass without having checked anything.
    ASSERT_FALSE(controls.empty());
    for (QWidget* control : controls) {
        SCOPED_TRACE(Caption(*control).toStdString());
        const QSize needs = CaptionNeeds(*control);
        EXPECT_GE(control->width(), needs.width());
        EXPECT_GE(control->height(), needs.height());
        // Each enclosing widget clips what sticks out of it, so the control is tested against its
        // parent, the boxes around that and last the page, where the climb ends.
        for (QWidget* up = control->parentWidget(); up != page->parentWidget();
             up = up->parentWidget()) {
            EXPECT_TRUE(up->rect().contains(QRect(control->mapTo(up, QPoint()), control->size())))
                << up->metaObject()->className();
        }
    }
    for (QWidget* a : controls) {
        for (QWidget* b : controls) {
            // Ordering the pointers takes each pair once and drops a control paired with itself. A
            // group box rightly overlaps what it encloses, so pairs in which one contains the
            // other do not count.
            if (a < b && !IsAncestor(a, b) && !IsAncestor(b, a)) {
                // The two controls may have different parents, so both rectangles are brought into
                // the page's coordinates before they are compared.
                const QRect ra(a->mapTo(page, QPoint()), a->size());
                const QRect rb(b->mapTo(page, QPoint()), b->size());
                EXPECT_FALSE(ra.intersects(rb))
                    << Caption(*a).toStdString() << " | " << Caption(*b).toStdString();
            }
        }
    }
}

// The rows follow the tab order, 0 to 7. A page added to the window is covered here only once it
// has a row of its own.
INSTANTIATE_TEST_SUITE_P(Pages, PageFitTest,
                         ::testing::Values(PageCase{"ZaqDatabase", 0}, PageCase{"CssDatabase", 1},
                                           PageCase{"Directories", 2}, PageCase{"Options", 3},
                                           PageCase{"TravelTimeCurves", 4}, PageCase{"PhaseSet", 5},
                                           PageCase{"CssOutput", 6}, PageCase{"DirectoryMap", 7}),
                         [](const ::testing::TestParamInfo<PageCase>& test) {
                             return test.param.name;
                         });

// Controls of the page that the operator sees, boxes and frames aside.
std::vector<QRect> ControlRects(QWidget& page, const QWidget* except) {
    // Keeps the outermost controls: a child counts when whatever lies between it and the page is a
    // group box. The viewport of a list thus counts as part of the list, while an edit inside a
    // group box counts for itself.
    std::vector<QRect> rects;
    for (QWidget* child : page.findChildren<QWidget*>()) {
        bool inside = false;
        for (QWidget* up = child->parentWidget(); up && up != &page; up = up->parentWidget()) {
            inside = inside || !qobject_cast<QGroupBox*>(up);
        }
        if (child != except && !inside && !qobject_cast<QGroupBox*>(child) &&
            child->isVisibleTo(&page)) {
            rects.emplace_back(child->mapTo(&page, QPoint()), child->size());
        }
    }
    return rects;
}

TEST_F(MainDialogTest, EveryPageKeepsItsTemplateSizeWithSaveBelowItsControls) {
    // The pages' templates, in dialog units.
    const QSize templates[] = {{166, 136}, {165, 135}, {160, 199}, {173, 197},
                               {159, 138}, {118, 102}, {159, 157}, {181, 189}};
    auto dialog = open();
    CTabControl* tabs = dialog->tabControl();
    // The tab number also indexes the templates above, so that table needs one row for each tab,
    // in tab order.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->caption(tab).toStdString());
        tabs->setCurrentIndex(tab);
        QWidget* page = dialog->page(tab);
        const QSize size = TemplatePixels(*page, templates[tab].width(), templates[tab].height());
        EXPECT_EQ(page->size(), size);
        EXPECT_TRUE(tabs->pageArea().contains(page->geometry()));

        // "Сохранить" stands inside the page, close under the controls above it: no stretch
        // of empty page between them.
        auto* save = page->findChild<QPushButton*>(QStringLiteral("save"));
        ASSERT_NE(save, nullptr);
        const QRect saveRect(save->mapTo(page, QPoint()), save->size());
        EXPECT_TRUE(page->rect().contains(saveRect));
        // Ends as the lowest bottom edge among the controls that finish above the button; controls
        // beside or below it are passed over. If it stays 0 there was nothing above, which the
        // check after the loop reports.
        int above = 0;
        for (const QRect& control : ControlRects(*page, save)) {
            if (control.bottom() < saveRect.top()) {
                above = std::max(above, control.bottom());
            }
        }
        EXPECT_GT(above, 0);
        // The gap may be as high as the button itself. With the last control ending at 180 and a
        // button 23 high, the button may start at 203 at the latest.
        EXPECT_LE(saveRect.top() - above, save->height());
    }
}

TEST_F(MainDialogTest, EveryTabShowsItsWholeCaption) {
    auto dialog = open();
    CTabControl* tabs = dialog->tabControl();
    for (int i = 0; i < tabs->count(); ++i) {
        // A caption shortened to fit its tab would differ from the full one.
        EXPECT_EQ(tabs->shownCaption(i), tabs->caption(i));
    }
}

TEST_F(MainDialogTest, AfterASaveThePagesShowWhatTheFileHoldsAndTheNextSaveStartsFromIt) {
    const std::string loaded = windows.read("ZAQ.ini") +
                               "[GODOGRAPH]\r\nTOTAL#=2\r\nN#=0\r\nDIR=/g\r\nNAME0=A\r\n"
                               "DIR0=/a\r\nNAME1=B\r\nDIR1=/b\r\n";
    // Has to be written before open, because the window loads the file as it starts; it then holds
    // the curves A and B.
    windows.write("ZAQ.ini", loaded);
    auto dialog = open();
    CSettingsPage* curvesPage = dialog->page(4);
    auto* curves = curvesPage->findChild<QComboBox*>(QStringLiteral("curves"));
    ASSERT_NE(curves, nullptr);
    auto click = [&](const char* name) {
        QTest::mouseClick(curvesPage->findChild<QPushButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    };
    // Another program appends a curve while the window is open.
    std::string theirs = loaded + "NAME2=PEER\r\nDIR2=/peer\r\n";
    // Swaps 8 characters for 8, so the rest of the text keeps its place. The count must go up with
    // the new entry, or NAME2 would lie beyond the end of the list.
    theirs.replace(theirs.find("TOTAL#=2"), 8, "TOTAL#=3");
    windows.write("ZAQ.ini", theirs);
    dialog->tabControl()->setCurrentIndex(4);
    // The window still knows only two curves here and the operator has changed none. The save must
    // leave the third in the file and bring it onto the page.
    click("save");
    ASSERT_EQ(curves->count(), 3);
    EXPECT_EQ(curves->itemText(2), QStringLiteral("PEER"));

    // Removes A from the refreshed list. B and PEER must then move down to numbers 0 and 1, the
    // count must fall to 2, and no NAME2 may be left behind in the file.
    curves->setCurrentIndex(0);
    click("remove");
    click("save");
    const std::string after = windows.read("ZAQ.ini");
    EXPECT_NE(after.find("TOTAL#=2\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("NAME0=B\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("NAME1=PEER\r\nDIR1=/peer\r\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("NAME2="), std::string::npos) << after;
}

TEST_F(MainDialogTest, ClickingATabShowsOnlyItsPage) {
    auto dialog = open();
    CTabControl* tabs = dialog->tabControl();
    // No tab in this order is current when its turn comes, not even tab 0, so each click has to
    // bring about a change.
    for (int target : {4, 1, 0, 7, 2}) {
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(target).center());
        EXPECT_EQ(tabs->currentIndex(), target);
        EXPECT_EQ(VisiblePages(*dialog), std::vector<int>{target});
    }
}

TEST_F(MainDialogTest, CtrlTabAndCtrlShiftTabMoveToTheNextAndPreviousTabRoundTheEnds) {
    auto dialog = open();
    CTabControl* tabs = dialog->tabControl();
    const int last = tabs->count() - 1;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift, so both spellings are tried.
    // From tab 0 the steps lead to 1, 2, 1 and 0, then back round the end to the last tab and
    // forward again to 0.
    const Step steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, last},
        {Qt::Key_Tab, Qt::ControlModifier, 0},
    };
    // From whatever has the focus: the tab control, then a control on a page.
    for (QWidget* focus : {static_cast<QWidget*>(tabs), dialog->page(0)->focusWidget()}) {
        // The expected numbers are counted from the first tab, so each round has to start there.
        tabs->setCurrentIndex(0);
        for (const Step& step : steps) {
            // The page may have no focus widget, which gives null; the keys then go to the dialog
            // itself.
            QWidget* target = focus ? focus : dialog.get();
            QTest::keyClick(target, step.key, step.modifiers);
            EXPECT_EQ(tabs->currentIndex(), step.expected);
            EXPECT_EQ(VisiblePages(*dialog), std::vector<int>{step.expected});
        }
    }
}

struct CloseCase {
    const char* name;
    std::function<void(CMainDialog&)> close;
};

class ClosingTest : public AppTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTest, ClosingTheWindowWritesNothing) {
    auto dialog = open();
    // Taken after open, so that whatever the start itself may write is not charged to closing.
    const auto before = windowsDirectoryFiles();
    // A change on a page that no "Сохранить" saved.
    GlobalSettings().resultsDirectory = "/changed";
    GetParam().close(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    // Names and bytes are both compared, so a new or missing file shows up as well as a changed
    // one.
    EXPECT_EQ(windowsDirectoryFiles(), before);
}

// Each row is one way the operator can leave. Qt tells the main Enter key (Key_Return) from the
// one on the number pad (Key_Enter), and both are covered, on different controls.
INSTANTIATE_TEST_SUITE_P(
    Ways, ClosingTest,
    ::testing::Values(CloseCase{"Escape",
                                [](CMainDialog& d) {
                                    QTest::keyClick(d.tabControl(), Qt::Key_Escape);
                                }},
                      CloseCase{"EnterOnTheTabControl",
                                [](CMainDialog& d) {
                                    d.tabControl()->setFocus();
                                    QTest::keyClick(d.tabControl(), Qt::Key_Return);
                                }},
                      CloseCase{"EnterOnTheResultPane",
                                [](CMainDialog& d) {
                                    QTest::keyClick(d.resultView(), Qt::Key_Enter,
                                                    Qt::KeypadModifier);
                                }},
                      CloseCase{"CloseBox", [](CMainDialog& d) { d.close(); }}),
    [](const ::testing::TestParamInfo<CloseCase>& test) { return test.param.name; });

TEST_F(MainDialogTest, EnterOnAFocusedButtonPressesItInsteadOfClosing) {
    auto dialog = open();
    QPushButton* check = Button(*dialog, "check");
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // The expanded size proves that the button was pressed; a window that merely stayed open would
    // also fit a key that did nothing.
    EXPECT_EQ(dialog->size(), dialog->fullSize());
}

TEST_F(MainDialogTest, EnterOrEscapeInAPageControlLeavesTheWindowAndTheTextAlone) {
    auto dialog = open();
    dialog->tabControl()->setCurrentIndex(2);
    QLineEdit* edit = dialog->page(2)->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("/data"));
    // Read back instead of taken to be `/data`, because the field may already have held text.
    const QString typed = edit->text();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(edit, key);
        EXPECT_TRUE(dialog->isVisible()) << key;
        EXPECT_EQ(edit->text(), typed);
    }
}

// screen indexes QApplication::screens(), so the numbers hold only with the screen list that
// AppScreens.cpp sets up.
struct ScreenCase {
    const char* name;
    // In the order of tests/fixtures/app/screens.json.
    int screen;
};

void PrintTo(const ScreenCase& screen, std::ostream* out) {
    *out << screen.name;
}

class ScreenFitTest : public AppTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // The frame, title bar and close box included, lies on the screen, and each of the
    // window's buttons, each page's "Сохранить" and each tab can be brought into view, at once
    // or by scrolling the window.
    void expectOnScreenAndReachable(CMainDialog& dialog, QScreen& screen) {
        EXPECT_EQ(dialog.screen(), &screen);
        EXPECT_TRUE(screen.availableGeometry().contains(dialog.frameGeometry()))
            << "frame at " << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " "
            << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height();
        // Null when the window has no such scroll area; a control then has to be in view as it
        // stands.
        auto* scroller = dialog.findChild<QScrollArea*>(QStringLiteral("scroller"));
        auto reachable = [&](QWidget* control, const QRect& part) {
            if (scroller) {
                // As the operator scrolls the window to it.
                const QPoint centre = control->mapTo(scroller->widget(), part.center());
                // ensureVisible takes a point and the margins to keep around it. Half the size on
                // each side shows the whole part, and the added 1 makes up for the half pixel lost
                // on odd sizes: a width of 75 gives 37 + 1.
                scroller->ensureVisible(centre.x(), centre.y(), part.width() / 2 + 1,
                                        part.height() / 2 + 1);
            }
            // Mapped only after the scrolling, which moves the control within the dialog.
            return dialog.rect().contains(
                QRect(control->mapTo(&dialog, part.topLeft()), part.size()));
        };
        CTabControl* tabs = dialog.tabControl();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            EXPECT_TRUE(reachable(tabs, tabs->tabRect(tab))) << tab;
        }
        for (int tab = 0; tab < tabs->count(); ++tab) {
            // A page's button can be reached only while its tab is the current one.
            tabs->setCurrentIndex(tab);
            auto* save = dialog.page(tab)->findChild<QPushButton*>(QStringLiteral("save"));
            ASSERT_NE(save, nullptr);
            EXPECT_TRUE(reachable(save, save->rect())) << tab;
        }
        // Leaves the first tab current, so the window's own buttons are judged, and the next call
        // begins, in the same state each time.
        tabs->setCurrentIndex(0);
        for (const char* name : {"check", "writeResults", "closeView"}) {
            QPushButton* button = Button(dialog, name);
            // writeResults and closeView are hidden while the window is collapsed and are then
            // passed over.
            if (button->isVisibleTo(&dialog)) {
                EXPECT_TRUE(reachable(button, button->rect())) << name;
            }
        }
    }
};

TEST_P(ScreenFitTest, TheWindowStaysOnItsScreenCollapsedAndExpanded) {
    const QList<QScreen*> screens = QApplication::screens();
    // Stops before the index is used if the tests run with fewer screens than the list expects.
    ASSERT_GT(screens.size(), GetParam().screen);
    QScreen* screen = screens[GetParam().screen];
    auto dialog = open({}, screen);
    {
        SCOPED_TRACE("collapsed");
        expectOnScreenAndReachable(*dialog, *screen);
    }

    QTest::mouseClick(Button(*dialog, "check"), Qt::LeftButton);
    {
        SCOPED_TRACE("expanded");
        expectOnScreenAndReachable(*dialog, *screen);
        // The pane may be narrower than its template, never too narrow to read a few words.
        const CResultView* pane = dialog->resultView();
        EXPECT_GE(pane->width(), 10 * pane->fontMetrics().averageCharWidth());
        EXPECT_LE(pane->geometry().right(), pane->parentWidget()->width());
    }

    QTest::mouseClick(Button(*dialog, "closeView"), Qt::LeftButton);
    {
        SCOPED_TRACE("collapsed again");
        expectOnScreenAndReachable(*dialog, *screen);
        EXPECT_FALSE(Button(*dialog, "closeView")->isVisible());
    }
}

// On the smallest screen the window scrolls; Tab brings each control it lands on into view.
TEST_F(MainDialogTest, OnASmallScreenTabScrollsEveryControlItReachesIntoView) {
    const QList<QScreen*> screens = QApplication::screens();
    // Index 5 is the smallest screen: 1024 x 768 at scale 2 leaves 512 x 384 logical pixels.
    ASSERT_GE(screens.size(), 6);
    auto dialog = open({"chkdb"}, screens[5]);
    // If the window had its full height there would be nothing to scroll, and the walk below would
    // prove nothing.
    ASSERT_LT(dialog->height(), dialog->fullSize().height());
    dialog->tabControl()->setFocus();
    std::set<QWidget*> seen;
    // A fixed number of presses, as the Tab chain goes round without an end. The set drops
    // repeated visits, and the check after the loop proves that the walk got as far as the
    // closeView button.
    for (int step = 0; step < 40; ++step) {
        QWidget* focus = dialog->focusWidget();
        ASSERT_NE(focus, nullptr);
        // Worked out anew at each step, because the Tab before it may have scrolled the window.
        const QRect shown(focus->mapTo(dialog.get(), QPoint()), focus->size());
        if (focus == dialog->tabControl()) {
            // The strip's selected tab, which shows its focus.
            const QRect tab = dialog->tabControl()->tabRect(dialog->tabControl()->currentIndex());
            // tabRect counts from the corner of the strip, so it is shifted by the strip's own
            // place in the dialog before the two are compared.
            EXPECT_TRUE(dialog->rect().contains(tab.translated(shown.topLeft())));
        } else if (focus->width() > dialog->width() || focus->height() > dialog->height()) {
            // A control larger than the window fills most of it.
            const QRect visible = shown.intersected(dialog->rect());
            // Asks for half of the most that could be seen. Of a control 600 high in a window 380
            // high, at least 190 must show.
            EXPECT_GE(2 * visible.width(), std::min(shown.width(), dialog->width()));
            EXPECT_GE(2 * visible.height(), std::min(shown.height(), dialog->height()));
        } else {
            EXPECT_TRUE(dialog->rect().contains(shown)) << focus->metaObject()->className();
        }
        seen.insert(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_TRUE(seen.count(dialog->findChild<QPushButton*>(QStringLiteral("closeView"))));
}

// Even indices are the larger screen and odd ones the smaller, at scales 1, 1.5 and 2. The names
// say 1_5 because GoogleTest allows no point in them.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenFitTest,
                         ::testing::Values(ScreenCase{"Screen1280x1024", 0},
                                           ScreenCase{"Screen1024x768", 1},
                                           ScreenCase{"Screen1280x1024AtScale1_5", 2},
                                           ScreenCase{"Screen1024x768AtScale1_5", 3},
                                           ScreenCase{"Screen1280x1024AtScale2", 4},
                                           ScreenCase{"Screen1024x768AtScale2", 5}),
                         [](const ::testing::TestParamInfo<ScreenCase>& test) {
                             return test.param.name;
                         });

// A point of the widget where no control lies: the bare background or the inside of a frame.
std::optional<QPoint> Background(QWidget& widget) {
    // Probes every third pixel, row by row from the top left, and returns the first that fits. The
    // margin of 2 keeps clear of the edges. A gap narrower than 3 pixels can be missed, so a
    // crowded widget may yield nothing.
    for (int y = 2; y < widget.height() - 2; y += 3) {
        for (int x = 2; x < widget.width() - 2; x += 3) {
            QWidget* hit = widget.childAt(x, y);
            // Only an object whose class is exactly QWidget counts as a bare container. A cast
            // would not do here, since each control is a QWidget too.
            const bool plain = hit && hit->metaObject() == &QWidget::staticMetaObject;
            if (!hit || plain || qobject_cast<QGroupBox*>(hit)) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// As in a Windows dialog, a click on a page's background, on the tab strip beside its tabs or
// on the window's own background leaves the focus where it was, so that Esc and the arrows
// keep meaning what they meant in the control the operator was typing in.
TEST_F(MainDialogTest, AClickOnABackgroundLeavesTheFocusInTheControlThatHadIt) {
    auto dialog = open();
    CTabControl* tabs = dialog->tabControl();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->caption(tab).toStdString());
        tabs->setCurrentIndex(tab);
        QWidget* page = dialog->page(tab);
        QWidget* control = nullptr;
        for (QWidget* child : page->findChildren<QWidget*>()) {
            // Takes the first child that fits and ignores the rest. The stronger focus policies
            // contain the ClickFocus bit, so controls that also take focus by Tab or wheel pass
            // the test.
            if (!control && child->isVisible() && child->isEnabled() &&
                (child->focusPolicy() & Qt::ClickFocus)) {
                control = child;
            }
        }
        ASSERT_NE(control, nullptr);
        control->setFocus();
        // Makes sure the focus really went there; otherwise the checks after the clicks would
        // compare with the wrong control.
        ASSERT_EQ(dialog->focusWidget(), control);

        const std::optional<QPoint> onPage = Background(*page);
        ASSERT_TRUE(onPage.has_value());
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, *onPage);
        EXPECT_EQ(dialog->focusWidget(), control)
            << dialog->focusWidget()->metaObject()->className();

        // Right of the last tab of the top row.
        const QRect lastTab = tabs->tabRect(tabs->count() - 1);
        const QPoint beside(tabs->width() - 2, lastTab.center().y());
        // If the last tab reached this far, the click would select it instead of landing on the
        // empty strip.
        ASSERT_LT(tabs->tabRect(tabs->count() - 1).right(), beside.x());
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, beside);
        EXPECT_EQ(dialog->focusWidget(), control);

        const std::optional<QPoint> onWindow = Background(*dialog);
        ASSERT_TRUE(onWindow.has_value());
        // The point is in the dialog's coordinates and the page lies in the tab control, so it is
        // mapped there first. A point on the page would only repeat the first click.
        ASSERT_FALSE(page->geometry().contains(tabs->mapFrom(dialog.get(), *onWindow)));
        QTest::mouseClick(dialog.get(), Qt::LeftButton, Qt::NoModifier, *onWindow);
        EXPECT_EQ(dialog->focusWidget(), control);
        EXPECT_EQ(tabs->currentIndex(), tab);
    }
}

TEST_F(MainDialogTest, TypedTextSurvivesAClickOnThePageThenRightAndEscape) {
    auto dialog = open();
    dialog->tabControl()->setCurrentIndex(2);
    QLineEdit* edit = dialog->page(2)->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("/data"));
    const QString typed = edit->text();

    QTest::mouseClick(dialog->page(2), Qt::LeftButton, Qt::NoModifier,
                      Background(*dialog->page(2)).value_or(QPoint()));
    QWidget* focus = dialog->focusWidget();
    ASSERT_NE(focus, nullptr);
    // The keys go to whatever holds the focus after the click. On the tab strip, Escape would
    // close the window and the arrow could change the tab, which the checks below would show.
    QTest::keyClick(focus, Qt::Key_Right);
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->tabControl()->currentIndex(), 2);
    EXPECT_EQ(edit->text(), typed);
}

TEST_F(MainDialogTest, TabReachesTheResultPaneOnlyWhileItIsShown) {
    auto dialog = open();
    auto paneInTabChain = [&] {
        dialog->tabControl()->setFocus();
        // Tab goes round the chain without an end, so the number of presses bounds the search when
        // the pane is not in it.
        for (int i = 0; i < 200; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus == dialog->resultView()) {
                return true;
            }
            // Without a focused widget the key goes to the dialog, so that the walk can still get
            // going.
            QTest::keyClick(focus ? focus : dialog.get(), Qt::Key_Tab);
        }
        return false;
    };
    EXPECT_FALSE(paneInTabChain());
    dialog->checkDatabase();
    EXPECT_TRUE(paneInTabChain());
    dialog->closeResultView();
    // The search has just left the focus on the pane, so closing the view has to take it away;
    // otherwise keys would go on to a hidden widget.
    EXPECT_FALSE(dialog->resultView()->hasFocus());
    EXPECT_FALSE(paneInTabChain());
}

}  // namespace
}  // namespace zaq::test
