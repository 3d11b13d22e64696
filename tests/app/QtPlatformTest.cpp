/*
 * Drives QtPlatform, its message, file and folder dialogs and the pages that open them through
 * real Qt windows, with the test playing the user. The calls under test block in a modal event
 * loop, so such a test arms WhenModal first and then makes the call. The handler inspects the
 * window, stores what it saw in locals and closes it; the remaining checks follow once the call
 * has returned. Main window, result pane, platform and settings are shared by the whole process,
 * so tests that publish or install local objects withdraw them before those objects go out of
 * scope.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/CFolderChooserDialog.h"
#include "app/CResultView.h"
#include "app/MainWindowReferences.h"
#include "app/QtPlatform.h"
#include "app/QtTranslations.h"
#include "pages/CDirectoriesPage.h"
#include "pages/CEditMappingDialog.h"
#include "pages/COptionsPage.h"
#include "platform/Encoding.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

namespace zaq::test {
namespace {

// Runs act on the next modal window that is not `after` once it is up, from the event loop
// that the modal window's exec() runs.
void WhenModal(std::function<void(QWidget*)> act, QWidget* after = nullptr) {
    // The timer outlives this call and frees itself after its first hit, so an armed handler fires
    // once. Arming has to come before the call that opens the window, because that call doesn't
    // return until the window closes.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, after] {
        QWidget* modal = QApplication::activeModalWidget();
        // `after` lets a handler that runs inside one modal window wait for a second one on top of
        // it: without it the next tick would find the first window still active and hand it over
        // again.
        if (modal && modal != after && modal->isVisible()) {
            // Stop before act: act may run an event loop of its own, by waiting or by opening a
            // box, and a running timer would call it again from inside itself. deleteLater is used
            // because the timer is still emitting its signal.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// One row of the table: the request to send, what the Qt box must look like, which button to press
// and which answer must come back.
struct BoxCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it to be unique and made of ASCII
    // letters, digits or underscores.
    const char* name;
    MessageBoxRequest request;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;  // NoButton: Esc
    MessageAnswer answer;
};

class QtPlatformBoxTest : public ::testing::TestWithParam<BoxCase> {};

// Each row passes through ShowMessage once: the handler copies the box's properties and answers it
// while it is open, then the copies are compared with the row.
TEST_P(QtPlatformBoxTest, ShowsTheBoxAsAskedAndReturnsTheButtonPressed) {
    const BoxCase& c = GetParam();
    QWidget mainWindow;
    // Published for rows with MessageOwner::None too, so the parent check at the end also proves
    // that such a box ignores an available main window.
    PublishMainWindow(&mainWindow);
    struct Seen {
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget* parent = nullptr;
    } seen;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                box->parentWidget()};
        // The key goes to the box itself, so the OkCancel row shows that closing without a click
        // gives MessageAnswer::Cancel.
        if (c.press == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(c.press)->click();
        }
    });
    QtPlatform platform;
    EXPECT_EQ(platform.ShowMessage(c.request), c.answer);
    // mainWindow dies at the end of this test, so the published pointer is withdrawn first.
    PublishMainWindow(nullptr);

    // A copy, because replace() changes the string in place. "A\r\nB" in the request has to appear
    // as "A\nB" in the box, with one break per line.
    QString text = QString::fromStdString(c.request.text);
    EXPECT_EQ(seen.text, text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(seen.caption, QString::fromStdString(c.request.caption));
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.parent, c.request.owner == MessageOwner::MainWindow ? &mainWindow : nullptr);
}

// The rows use five different icon values, four button sets and the answers Ok, No, Cancel and
// Yes. Two of them are owned by the main window, and the empty caption has to come through as it
// is.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtPlatformBoxTest,
    ::testing::Values(BoxCase{"WarningOkOwnedByTheMainWindow",
                              {"Couldn't open file", "zaqsettings", MessageIcon::Warning,
                               MessageButtons::Ok, MessageOwner::MainWindow},
                              QMessageBox::Warning,
                              QMessageBox::Ok,
                              QMessageBox::Ok,
                              MessageAnswer::Ok},
                      BoxCase{"CrLfBreaksLines",
                              {"Источник данных: ZAQ\r\nПользователь: zaq", "Проверка",
                               MessageIcon::Information, MessageButtons::Ok, MessageOwner::None},
                              QMessageBox::Information,
                              QMessageBox::Ok,
                              QMessageBox::Ok,
                              MessageAnswer::Ok},
                      BoxCase{"QuestionAnsweredNo",
                              {"Удалить?", "ZAQ", MessageIcon::Question, MessageButtons::YesNo,
                               MessageOwner::None},
                              QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No,
                              MessageAnswer::No},
                      BoxCase{"ErrorOkCancelEscaped",
                              {"[unixODBC] Data source name not found", "", MessageIcon::Error,
                               MessageButtons::OkCancel, MessageOwner::MainWindow},
                              QMessageBox::Critical,
                              QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::NoButton,
                              MessageAnswer::Cancel},
                      BoxCase{"YesNoCancelAnsweredYes",
                              {"Сохранить?", "ZAQ", MessageIcon::None, MessageButtons::YesNoCancel,
                               MessageOwner::None},
                              QMessageBox::NoIcon,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              QMessageBox::Yes,
                              MessageAnswer::Yes}),
    [](const ::testing::TestParamInfo<BoxCase>& test) { return test.param.name; });

// Text appended before a pane is published is dropped, not kept for later: the pane ends up with
// just the two appends that follow PublishResultView. The CR LF of the first becomes a single line
// break, and the second is joined on without an extra one.
TEST(QtPlatformTest, ReportGoesToThePublishedResultPane) {
    QtPlatform platform;
    platform.AppendReport("no pane yet\r\n");
    CResultView view;
    PublishResultView(&view);
    platform.AppendReport("Database type: postgres\r\n");
    platform.AppendReport("Таблица SITE");
    EXPECT_EQ(view.reportText(), QStringLiteral("Database type: postgres\nТаблица SITE"));
    // Withdrawn while view still exists, since the published pointer would otherwise outlast it.
    PublishResultView(nullptr);
}

// A character the field can't take must leave text and cursor as they were, even though a box is
// opened in the middle of the key event. The accepted keystroke that follows shows that the edit
// still works and still updates the settings.
TEST(QtPlatformTest, ARefusedCharacterIsToldInABoxOverTheKeystrokeAndTheEditStaysWhole) {
    ResetGlobalSettings();
    QtPlatform platform;
    // The page takes no platform argument; it uses the one installed here.
    InstallPlatform(&platform);
    CDirectoriesPage page;
    page.initialise();
    page.show();
    auto* edit = page.findChild<QLineEdit*>(QStringLiteral("dataDirectory"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("/srv/данные"));
    edit->setFocus();
    // Position 4 lies between "/srv" and the next slash, so a moved cursor or a stray insertion
    // shows up in the checks, and the "2" typed later must give "/srv2/".
    edit->setCursorPosition(4);
    QString seen;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The box's own event loop runs inside the edit's key handling.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("ü"), Qt::NoModifier);
    EXPECT_TRUE(seen.contains(QStringLiteral("«Каталог с данными»"))) << seen.toStdString();
    EXPECT_EQ(edit->text(), QStringLiteral("/srv/данные"));
    EXPECT_EQ(edit->cursorPosition(), 4);
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("2"), Qt::NoModifier);
    // The setting follows the accepted keystroke at once. It holds the Cyrillic folder name as one
    // byte per letter, unlike the UTF-8 literals used for the edit.
    EXPECT_EQ(GlobalSettings().dataDirectory, "/srv2/\xE4\xE0\xED\xED\xFB\xE5");
    InstallPlatform(nullptr);
    ResetGlobalSettings();
}

// A box sized only for its short text would let the title bar cut the caption. The required width
// is computed from the box's own font, so the check doesn't depend on the fonts of the machine.
TEST(QtPlatformTest, ABoxIsWideEnoughForItsCaptionBesideTheTitleBarButtons) {
    QtPlatform platform;
    for (const char* caption : {"Подключение к источнику данных!", "Сохранение настроек..."}) {
        SCOPED_TRACE(caption);
        int width = 0;
        QFont font;
        WhenModal([&](QWidget* modal) {
            width = modal->width();
            font = modal->font();
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        });
        platform.ShowMessage({"Настройки сохранены!", caption, MessageIcon::Information,
                              MessageButtons::Ok, MessageOwner::None});
        // Window managers draw the caption in bold, beside an icon and up to three buttons.
        font.setBold(true);
        const QFontMetrics title(font);
        // Icon and three buttons are each taken as a square one text line high, hence 4 * height:
        // with a caption 200 pixels wide and a height of 20, the box must be at least 280 wide.
        EXPECT_GE(width, title.horizontalAdvance(QString::fromUtf8(caption)) + 4 * title.height());
    }
}

// This message is shown in the scrolling area although its lines are only a few characters wide,
// so the caption has to set the width of the box on that path too.
TEST(QtPlatformTest, AListingNarrowerThanItsCaptionStillLeavesTheCaptionRoom) {
    QtPlatform platform;
    const char* caption = "Подключение к базе данных ZAQ на сервере сейсмических данных";
    int width = 0;
    QFont font;
    bool scrolling = false;
    WhenModal([&](QWidget* modal) {
        width = modal->width();
        font = modal->font();
        // Records that the listing path was really taken; otherwise the width check would only
        // repeat the previous test.
        scrolling = modal->findChild<QWidget*>(QStringLiteral("longTextArea")) != nullptr;
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    platform.ShowMessage({"Таблицы:\r\n\tA\r\n\tB", caption, MessageIcon::Information,
                          MessageButtons::Ok, MessageOwner::None});
    EXPECT_TRUE(scrolling);
    font.setBold(true);
    const QFontMetrics title(font);
    EXPECT_GE(width, title.horizontalAdvance(QString::fromUtf8(caption)) + 4 * title.height());
}

// The connection report of a database with many tables, as Connect builds it.
std::string ReportOfTables(int count, const std::string& prefix) {
    // Three heading lines come first, then one line per table, each with a leading tab and a
    // closing CR LF. A count of 80 gives 83 line breaks.
    std::string text =
        "Источник данных: zaq\r\nПользователь: zaq\r\nКоличество таблиц: " + std::to_string(count) +
        "\r\n";
    for (int i = 0; i < count; ++i) {
        text += "\t" + prefix + std::to_string(i) + "\r\n";
    }
    return text;
}

// Runs once with short names and once with 61-letter ones, whose lines reach 64 characters with
// tab and number. Both times the listing must scroll vertically instead of growing the box beyond
// the screen, and the label must be as wide as its longest line.
TEST(QtPlatformTest, ALongListingScrollsUnwrappedInABoxThatKeepsWithinTheScreen) {
    QtPlatform platform;
    const std::string longName(61, 'T');
    for (const std::string& prefix : {std::string("SITE"), longName}) {
        SCOPED_TRACE(prefix);
        QRect frame;
        QRect screen;
        QRect ok;
        QStringList lines;
        int shownWidth = 0;
        int neededWidth = 0;
        bool scrolls = false;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // frameGeometry includes the title bar and availableGeometry leaves out panels, so the
            // whole window has to fit into the usable part of the screen.
            frame = box->frameGeometry();
            screen = box->screen()->availableGeometry();
            QAbstractButton* button = box->button(QMessageBox::Ok);
            // A widget's own position is relative to its parent, so the button's corner is mapped
            // to global coordinates before it is compared with the screen.
            ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            // If the label isn't found, lines stays empty and the size check after the call fails.
            if (auto* text = box->findChild<QLabel*>(QStringLiteral("longText"))) {
                lines = text->text().split(QLatin1Char('\n'));
                shownWidth = text->width();
                EXPECT_FALSE(text->wordWrap());
                const QFontMetrics metrics(text->font());
                for (const QString& line : lines) {
                    neededWidth = std::max(neededWidth, metrics.horizontalAdvance(line));
                }
            }
            if (auto* area = box->findChild<QScrollArea*>(QStringLiteral("longTextArea"))) {
                // The maximum rises above 0 only when the content is taller than the area that
                // shows it.
                scrolls = area->verticalScrollBar()->maximum() > 0;
            }
            // The box's own text still holds the whole listing, with one tab for each of the 80
            // tables.
            EXPECT_EQ(box->text().count(QLatin1Char('\t')), 80);
            // OK keeps the focus, so Enter still closes the box.
            box->activateWindow();
            // A focus widget exists only in an active window, and the window system may activate
            // it with a delay, so the test waits for it.
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            EXPECT_EQ(QApplication::focusWidget(), button);
            QTest::keyClick(box, Qt::Key_Return);
        });
        platform.ShowMessage({ReportOfTables(80, prefix), "Подключение к источнику данных!",
                              MessageIcon::Information, MessageButtons::Ok, MessageOwner::None});
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " of " << screen.width() << "x" << screen.height();
        EXPECT_TRUE(screen.contains(ok));
        EXPECT_TRUE(scrolls);
        // 3 headings + 80 tables + 1 make 84. ASSERT rather than EXPECT, since lines[3] below
        // would be out of range in a shorter list.
        ASSERT_EQ(lines.size(), 84);  // the last line break ends an empty line
        EXPECT_EQ(lines[3], QString::fromStdString("\t" + prefix + "0"));
        EXPECT_GE(shownWidth, neededWidth);
    }
}

// Reads both filter captions off the dialog and compares what each filter lists. The program
// without an extension appears only under the second, whose pattern *.* has to match names without
// a dot as well.
TEST(QtPlatformTest, ProgramChooserShowsItsFilterCaptionsAndItsSecondListsALinuxProgram) {
    TempDir dir;
    dir.write("fk.exe", "MZ");
    dir.write("notes.txt", "x");
    dir.write("fkprog", "#!/bin/sh\n");
    // owner_all includes the execute bit, which is what makes fkprog a program on Linux; its name
    // doesn't tell.
    std::filesystem::permissions(dir.file("fkprog"), std::filesystem::perms::owner_all);
    ResetGlobalSettings();
    QtPlatform platform;
    InstallPlatform(&platform);
    COptionsPage page;
    page.initialise();
    page.show();

    QStringList captions;
    QStringList first;
    QStringList second;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The dialog wasn't told about the temporary folder, so the handler moves it there.
        dialog->setDirectory(QString::fromStdString(dir.path()));
        // These object names belong to Qt's own file dialog, so the lookups work only while the
        // desktop's native dialog is not used.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < types->count(); ++i) {
            captions << types->itemText(i);
        }
        // Reads the root index anew on each call, since it changes with the folder, and sorts the
        // names so that the result doesn't depend on the view's order.
        auto listed = [view] {
            QStringList names;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                names << view->model()->index(row, 0, root).data().toString();
            }
            names.sort();
            return names;
        };
        // Qt's file model fills in from a background thread, so the listing is polled for up to 10
        // seconds until the expected name turns up.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return listed().contains(QStringLiteral("fk.exe")); }, 10000));
        first = listed();
        // The operator picks the second filter with the keyboard.
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);
        // The first filter hides fkprog, so its arrival shows that the second is in force; fk.exe
        // passes both and would prove nothing.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return listed().contains(QStringLiteral("fkprog")); }, 10000));
        second = listed();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("fkprog"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    // The page opens the dialog inside the click, so this call returns only after the handler has
    // closed it.
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("fkProgramBrowse")),
                      Qt::LeftButton);
    InstallPlatform(nullptr);

    EXPECT_EQ(captions, QStringList({QStringLiteral("Программы (*.exe)"),
                                     QStringLiteral("All Files (*.*)")}));
    EXPECT_EQ(first, QStringList({QStringLiteral("fk.exe")}));
    EXPECT_EQ(second, QStringList({QStringLiteral("fk.exe"), QStringLiteral("fkprog"),
                                   QStringLiteral("notes.txt")}));
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("fkProgram"))->text(),
              QStringLiteral("fkprog"));
    // Field and setting both get the bare name, without the folder it was chosen from.
    EXPECT_EQ(GlobalSettings().fkProgram, "fkprog");
    ResetGlobalSettings();
}

// Reads the detail view of the file dialog cell by cell and compares it with Russian text, then
// checks that no cell is cut and that the window fits the screen.
TEST(QtPlatformTest, FileDialogShowsSizesTypesAndDatesInRussianInColumnsWideEnough) {
    ASSERT_TRUE(InstallRussianTranslations(*QApplication::instance()));
    QtPlatform platform;
    TempDir dir;
    std::filesystem::create_directory(dir.file("данные"));
    // 202 ends in 2 and so takes the form байта. The 5000 bytes of the next file divided by 1024
    // are 4.88, shown as 4,9 with a decimal comma.
    dir.write("small.txt", std::string(202, 'x'));
    dir.write("report.log", std::string(5000, 'x'));
    // What a Russian desktop shows, written out by hand.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"данные", {"", "Папка"}},
        {"small.txt", {"202 байта"}},
        {"report.log", {"4,9 кБ"}},
    };
    std::map<std::string, std::vector<std::string>> shown;
    std::vector<std::pair<int, int>> cut;  // column, the text's width beyond the column's
    bool onScreen = false;
    WhenModal([&](QWidget* modal) {
        auto* view = modal->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QModelIndex root = view->rootIndex();
        QAbstractItemModel* model = view->model();
        // Three entries were created above, so three rows mean that the background load has
        // finished.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) == 3; }, 10000));
        const QFontMetrics metrics(view->font());
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QString name = model->index(row, 0, root).data().toString();
            // The expected date is taken from the entry itself, because the files are made while
            // the test runs.
            const QDateTime modified =
                QFileInfo(QString::fromStdString(dir.file(name.toStdString()))).lastModified();
            // The columns are name, size, type and date. Sizes are collected for each row but the
            // type only for the folder, whose list therefore holds the empty size first and Папка
            // second.
            for (int column = 0; column < 4; ++column) {
                const QString text = model->index(row, column, root).data().toString();
                if (column == 1 || (column == 2 && name == QStringLiteral("данные"))) {
                    shown[name.toStdString()].push_back(text.toStdString());
                }
                if (column == 3) {
                    EXPECT_EQ(text.toStdString(),
                              modified.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString());
                }
                // An item's text has a few pixels of margin on each side.
                const int over = metrics.horizontalAdvance(text) + 8 - view->columnWidth(column);
                // Above 0 means cut: a text 100 pixels wide needs 108, so a column of 104 is
                // recorded with 4.
                if (over > 0) {
                    cut.emplace_back(column, over);
                }
            }
        }
        // The columns are shown whole beside one another.
        EXPECT_LE(view->header()->length(), view->viewport()->width());
        onScreen = modal->screen()->availableGeometry().contains(modal->frameGeometry());
        qobject_cast<QDialog*>(modal)->reject();
    });
    FileDialogRequest open;
    // The trailing slash marks the path as a folder, with no file name to preset.
    open.initialPath = dir.path() + "/";
    EXPECT_EQ(platform.ChooseOpenFile(open), std::nullopt);
    EXPECT_EQ(shown, expected);
    // front() is evaluated only when the check fails, and then cut has at least one entry.
    EXPECT_TRUE(cut.empty()) << "column " << cut.front().first << " cuts by " << cut.front().second;
    EXPECT_TRUE(onScreen);
}

// Gives each test a fresh tree, the folder Данные with one subfolder and one file in it, and
// lookups for the chooser's status line and OK button.
class FolderChooserTest : public ::testing::Test {
protected:
    FolderChooserTest() {
        std::filesystem::create_directories(root.file("Данные/сейсмограммы"));
        root.write("Данные/readme.txt", "x");
    }

    static QLabel* Status(QWidget* dialog) {
        return dialog->findChild<QLabel*>(QStringLiteral("status"));
    }
    // Static, so that a lambda that captures nothing can call it. The button is looked up by its
    // standard code and not by its text, which a translation may change.
    static QPushButton* Ok(QWidget* dialog) {
        return dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"))
            ->button(QDialogButtonBox::Ok);
    }

    TempDir root;
};

// The dialog is never shown here: selection, status line and OK button must be right as soon as
// the constructor returns.
TEST_F(FolderChooserTest, OpensAtTheInitialFolderWithItsPathInTheStatusLine) {
    const QString initial = QString::fromStdString(root.file("Данные"));
    CFolderChooserDialog dialog(QStringLiteral("Выбор каталога"), initial);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор каталога"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.selectedPath(), initial);
    EXPECT_EQ(Status(&dialog)->text(), initial);
    EXPECT_TRUE(Ok(&dialog)->isEnabled());

    // Moving through the tree keeps the status line on the selection.
    QTreeView* tree = dialog.tree();
    // The parent of Данные is the temporary folder itself, so the status line has to shorten to
    // root's path.
    const QModelIndex parent = tree->currentIndex().parent();
    tree->setCurrentIndex(parent);
    EXPECT_EQ(Status(&dialog)->text(), QString::fromStdString(root.path()));
}

// The preset folder is current, selected and inside the tree's visible rows.
bool Revealed(CFolderChooserDialog& dialog, const QString& folder) {
    // Path, selection and scroll position can each be right alone, for example with the current
    // row far below the visible part, so all are required. visualRect is in viewport coordinates
    // and empty for a row under a collapsed parent, which contains() refuses.
    QTreeView* tree = dialog.tree();
    const QModelIndex current = tree->currentIndex();
    return dialog.selectedPath() == folder && current.isValid() &&
           tree->selectionModel()->isSelected(current) &&
           tree->viewport()->rect().contains(tree->visualRect(current));
}

// Rows that arrive late can push the preset folder out of view after the tree has scrolled to it.
// So the test waits until it is revealed and then checks that it stays.
TEST_F(FolderChooserTest, ScrollsToThePresetFolderOnceTheTreeHasLoaded) {
    // Far below the first screen of the tree: 150 folders sort before it.
    for (int i = 0; i < 150; ++i) {
        // Adding 1000 gives names of equal length, a1000 to a1149, which sort in order and before
        // zz.
        std::filesystem::create_directories(root.file("Данные/a" + std::to_string(1000 + i)));
    }
    const QString preset = QString::fromStdString(root.file("Данные/zz"));
    std::filesystem::create_directories(preset.toStdString());
    CFolderChooserDialog dialog(QStringLiteral("Выбор каталога"), preset);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Revealed(dialog, preset); }, 15000));
    // Later loads leave it there.
    QTest::qWait(300);
    EXPECT_TRUE(Revealed(dialog, preset));
    EXPECT_EQ(Status(&dialog)->text(), preset);
}

// The same reveal check through the whole path: browse button, installed platform, and a chooser
// that runs as a blocking modal window.
TEST_F(FolderChooserTest, OpensRevealedAtTheLocalDirectoryFromTheMappingDialog) {
    for (int i = 0; i < 150; ++i) {
        std::filesystem::create_directories(root.file("Данные/a" + std::to_string(1000 + i)));
    }
    const std::string local = root.file("Данные/zz");
    std::filesystem::create_directories(local);
    ResetGlobalSettings();
    GlobalSettings().mappings[0].databaseDirectory = "D:\\ZAQDATA\\OBN";
    // The settings hold paths in CP1251, so the UTF-8 path is converted here; the chooser must get
    // it back intact for Revealed to match.
    GlobalSettings().mappings[0].localDirectory = Utf8ToCp1251(local);
    // Entry 0 is filled and counted before the dialog is made, because Mode::Change with index 0
    // edits that entry.
    GlobalSettings().mappingCount = 1;
    QtPlatform platform;
    InstallPlatform(&platform);
    CEditMappingDialog mapping(CEditMappingDialog::Mode::Change, 0);
    mapping.show();
    bool revealed = false;
    WhenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<CFolderChooserDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        // The wait happens inside the handler, while the chooser is still open; the result leaves
        // through revealed.
        revealed = QTest::qWaitFor(
            [&] { return Revealed(*chooser, QString::fromStdString(local)); }, 15000);
        chooser->reject();
    });
    QTest::mouseClick(mapping.findChild<QPushButton*>(QStringLiteral("localDirectoryBrowse")),
                      Qt::LeftButton);
    InstallPlatform(nullptr);
    EXPECT_TRUE(revealed);
    ResetGlobalSettings();
}

// An initial path that isn't an existing folder selects nothing. There is no fallback to the
// parent, not even for a file whose folder exists, and OK stays disabled so that an empty path
// can't be confirmed.
TEST_F(FolderChooserTest, OpensWithoutSelectionForAnEmptyOrUnknownPathOrAFile) {
    for (const std::string& initial :
         {std::string(), root.file("missing"), root.file("Данные/readme.txt")}) {
        SCOPED_TRACE(initial);
        CFolderChooserDialog dialog(QStringLiteral("Выбор каталога"),
                                    QString::fromStdString(initial));
        EXPECT_TRUE(dialog.selectedPath().isEmpty());
        EXPECT_TRUE(Status(&dialog)->text().isEmpty());
        EXPECT_FALSE(Ok(&dialog)->isEnabled());
    }
}

// OK is pressed as soon as the chooser is up, so the preset folder itself must come back byte for
// byte, Cyrillic included. Esc gives nullopt and not an empty string.
TEST_F(FolderChooserTest, ReturnsTheConfirmedFolderAsUtf8AndNothingWhenCancelled) {
    QtPlatform platform;
    const std::string folder = root.file("Данные/сейсмограммы");
    WhenModal([](QWidget* modal) { Ok(modal)->click(); });
    EXPECT_EQ(platform.ChooseFolder("Выбор каталога", folder), folder);

    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(platform.ChooseFolder("Выбор каталога", folder), std::nullopt);
}

// Saves into a temporary folder of its own for each test; save() blocks until a handler armed
// beforehand closes the dialog.
class SaveDialogTest : public ::testing::Test {
protected:
    // Types name into the dialog's file name box and presses Enter.
    static void TypeName(QWidget* dialog, const QString& name) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::optional<std::string> save(const FileDialogRequest& request) {
        QtPlatform platform;
        return platform.ChooseSaveFile(request);
    }

    FileDialogRequest logRequest() const {
        FileDialogRequest request;
        // Given without the dot: "log" turns "old" into "old.log".
        request.defaultExtension = "log";
        request.confirmOverwrite = true;
        request.initialPath = dir.path() + "/";
        return request;
    }

    TempDir dir;
};

// проверка gets the extension, while report.txt keeps its own instead of becoming report.txt.log.
// Neither file exists, so no overwrite question comes up and one handler is enough.
TEST_F(SaveDialogTest, AddsTheDefaultExtensionOnlyToANameWithoutOne) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"проверка", "проверка.log"}, {"report.txt", "report.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        WhenModal([&](QWidget* modal) { TypeName(modal, QString::fromUtf8(c.typed)); });
        EXPECT_EQ(save(logRequest()), dir.file(c.saved));
    }
}

// The typed name is old but the file is old.log, so the question appears only if the extension is
// added before the check for an existing file. No must lead back to the dialog, Yes must return
// the full path.
TEST_F(SaveDialogTest, ReplacesAnExistingFileOnlyAfterConfirmation) {
    dir.write("old.log", "old");
    // Refused: the dialog stays, and is then cancelled.
    WhenModal([&](QWidget* fileDialog) {
        // Armed before Enter is sent, because the question opens inside that key press and
        // TypeName doesn't return until it is answered. fileDialog is passed as `after` since it
        // is still the active modal window at this point.
        WhenModal(
            [fileDialog](QWidget* box) {
                auto* question = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(question, nullptr);
                question->button(QMessageBox::No)->click();
                // No `after` here: the window wanted is the file dialog itself, active again once
                // the question has closed.
                WhenModal([](QWidget* again) { qobject_cast<QDialog*>(again)->reject(); });
            },
            fileDialog);
        TypeName(fileDialog, QStringLiteral("old"));
    });
    EXPECT_EQ(save(logRequest()), std::nullopt);

    WhenModal([&](QWidget* fileDialog) {
        WhenModal(
            [](QWidget* box) {
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
            },
            fileDialog);
        TypeName(fileDialog, QStringLiteral("old"));
    });
    EXPECT_EQ(save(logRequest()), dir.file("old.log"));
}

}  // namespace
}  // namespace zaq::test
