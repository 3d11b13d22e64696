/*
 * Tests the result pane and the saving of its text to a file. The save tests put a fixed report
 * into the pane, queue the answer of the file dialog and click the write button, then compare the
 * file's bytes and the boxes that the platform recorded. The other tests work on the pane directly
 * and check scrolling, keys and the focus frame through scroll bar values and painted pixels.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "AppTest.h"
#include "app/CMainDialog.h"
#include "app/CResultView.h"
#include "platform/Encoding.h"
#include "platform/ProcessInfo.h"

namespace zaq::test {
namespace {

// Three lines, Cyrillic among them; the report ends without a line break.
constexpr const char* kReport =
    "Trying to get database type...\r\nТаблица «ПРОВЕРКА» №1\r\nChecking complete...";

class LogFileTest : public AppTest {
protected:
    // Opening with chkdb may already fill the pane and raise boxes, so both are emptied: the tests
    // then see only the fixed report and the boxes of the save.
    void SetUp() override {
        AppTest::SetUp();
        dialog = open({"chkdb"});
        dialog->resultView()->clear();
        dialog->resultView()->appendLog(QString::fromUtf8(kReport));
        platform.boxes.clear();
    }

    void write(std::optional<std::string> chosen) {
        // Queued before the click, because the platform is asked for its answer while the click is
        // handled. nullopt plays a cancelled dialog.
        platform.saveFiles.push_back(std::move(chosen));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("writeResults")),
                          Qt::LeftButton);
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : platform.boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }

    std::unique_ptr<CMainDialog> dialog;
    TempDir target;
};

// The pane holds plain line breaks, so writing has to turn them back into CR LF, between lines
// only: the last line gets none.
TEST_F(LogFileTest, FileHoldsThePaneInCp1251WithCrLfAndNothingAfterTheLastLine) {
    write(target.file("check.log"));

    EXPECT_EQ(target.read("check.log"), Utf8ToCp1251(kReport));
    ASSERT_EQ(platform.fileRequests.size(), 1u);
    const FileDialogRequest& request = platform.fileRequests[0];
    EXPECT_EQ(request.defaultExtension, "log");
    EXPECT_TRUE(request.confirmOverwrite);
    EXPECT_TRUE(request.filters.empty());
    EXPECT_TRUE(request.initialPath.empty());

    ASSERT_EQ(platform.boxes.size(), 1u);
    const MessageBoxRequest& box = platform.boxes[0];
    EXPECT_EQ(box.text, "Done!");
    EXPECT_EQ(box.caption, ProgramName());
    // Success is announced with the same warning icon as the failures.
    EXPECT_EQ(box.icon, MessageIcon::Warning);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.owner, MessageOwner::MainWindow);
    // Writing leaves the pane as it was.
    EXPECT_EQ(dialog->resultView()->reportText(),
              QString::fromUtf8(kReport).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The old file has 4096 bytes and the report 75 in CP1251, so writing over its start without
// truncating would leave a tail of x.
TEST_F(LogFileTest, ReplacesALongerFileEntirely) {
    target.write("old.log", std::string(4096, 'x'));
    write(target.file("old.log"));
    EXPECT_EQ(target.read("old.log"), Utf8ToCp1251(kReport));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Done!"});
}

// Cancelling gives no box at all and each failure exactly one. Comparing the whole list is what
// rules out a "Done!" after an error.
TEST_F(LogFileTest, FailuresAreReportedAndNeverFollowedByDone) {
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, {}},
        {"missing folder", target.file("no-such-folder/check.log"), {"Couldn't open file"}},
        {"folder instead of file", target.path(), {"Couldn't open file"}},
        // Opens fine; every write fails for want of space.
        {"full device", std::string("/dev/full"), {"Couldn't write file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The platform keeps its boxes from one case to the next, so each starts with an empty
        // list.
        platform.boxes.clear();
        write(c.chosen);
        EXPECT_EQ(boxTexts(), c.boxes);
        for (const MessageBoxRequest& box : platform.boxes) {
            EXPECT_EQ(box.icon, MessageIcon::Warning);
            EXPECT_EQ(box.owner, MessageOwner::MainWindow);
        }
    }
    // The failed save must not have created the missing folder.
    EXPECT_FALSE(std::filesystem::exists(target.file("no-such-folder")));
}

// While the text still fits, value and maximum are both 0 and the check in the loop says little,
// so the one after it makes sure that scrolling really took place.
TEST_F(AppTest, AppendLogKeepsTheLastLineInViewAfterEveryAppend) {
    auto dialog = open();
    CResultView* pane = dialog->resultView();
    QScrollBar* bar = pane->verticalScrollBar();
    for (int i = 0; i < 300; ++i) {
        pane->appendLog(QStringLiteral("Checking index IX_%1 (table: SITE)\r\n").arg(i));
        ASSERT_EQ(bar->value(), bar->maximum()) << i;
    }
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(pane->horizontalScrollBar()->value(), 0);
    // 300 line breaks make 301 blocks, the last of them empty.
    EXPECT_EQ(pane->blockCount(), 301);
}

// A read-only pane shows no cursor: only its dotted frame tells that the keys go to it.
TEST(ResultView, DrawsItsFrameInTheHighlightColourOnlyWhileFocused) {
    QWidget window;
    QLineEdit other(&window);
    CResultView view(&window);
    view.setGeometry(0, 30, 200, 100);
    window.resize(200, 140);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The dots are drawn smoothed: of the highlight's hue (blue, here), not its exact colour.
    const QColor highlight = view.palette().color(QPalette::Highlight);
    // The pixel test compares blue with red, so it means something only if the highlight is
    // clearly blue.
    ASSERT_GT(highlight.blue() - highlight.red(), 100);
    // Counts bluish pixels in the top row of the pane's own picture. The limit of 40 lies well
    // below the 100 asked of the pure colour, because smoothing blends the dots with the
    // background.
    auto highlightedOnTopEdge = [&] {
        const QImage image = view.grab().toImage();
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, 0);
            count += pixel.blue() - pixel.red() > 40 ? 1 : 0;
        }
        return count;
    };
    other.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasFocus(); }));
    EXPECT_EQ(highlightedOnTopEdge(), 0);
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }));
    EXPECT_GT(highlightedOnTopEdge(), 10);
}

// 100 lines overflow a pane 100 pixels high, and the appends leave it at the end. Ctrl+Home
// therefore has a way to go, and Ctrl+End and Page Up each start from a known position.
TEST(ResultView, CtrlHomeAndCtrlEndGoToTheStartAndTheEndOfTheReport) {
    CResultView view;
    view.resize(200, 100);
    for (int i = 0; i < 100; ++i) {
        view.appendLog(QStringLiteral("Checking column SITE.LAT %1\r\n").arg(i));
    }
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Paging still works as before.
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_LT(bar->value(), bar->maximum());
}

}  // namespace
}  // namespace zaq::test
