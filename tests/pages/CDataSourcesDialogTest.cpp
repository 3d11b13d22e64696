/*
 * Operates the ODBC data source dialogs as a user would, with mouse and keyboard, and checks the
 * result in the list, in the message boxes and in the text of a sandboxed odbc.ini. Modal dialogs
 * block the click that opens them, so a test first arms WhenOpen with what to do inside and then
 * clicks; the armed function runs from the dialog's own event loop. Answers to message boxes and
 * file choosers are queued on the platform object beforehand, and the requests it received are
 * checked afterwards. The fixture begins with one system source, Sys, and one user source, Old.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PageTest.h"
#include "pages/CDataSourceEditDialog.h"
#include "pages/CDataSourcesDialog.h"
#include "pages/CDbPage.h"
#include "support/OdbcSandbox.h"
#include "support/ReadOnlyFile.h"

namespace zaq::test {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Runs act on the modal dialog of type T as soon as it is open. One that act leaves open is
// cancelled, so a test cannot hang.
template <typename T>
void WhenOpen(std::function<void(T&)> act, int tries = 300) {
    // The timer fires only once an event loop runs, which is normally the loop of the modal dialog
    // opened next. Both values are captured by copy, because this function has returned by then.
    // Each retry waits another 10 ms, so 300 tries give up after about three seconds.
    QTimer::singleShot(10, [act, tries] {
        // Null when no modal dialog is open and also when the active one is of another type; both
        // are retried. With nested dialogs this keeps the action from running on the outer one.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (tries > 0) {
                WhenOpen<T>(act, tries - 1);
            } else {
                ADD_FAILURE() << "the dialog did not open";
            }
            return;
        }
        act(*dialog);
        // Without this, a failed assertion inside act could leave the dialog open, and the click
        // that opened it would never return.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

template <typename T>
T* Control(const QWidget& parent, const char* name) {
    // Searches the whole widget tree below parent by object name. A miss is reported but does not
    // stop the test, so callers that use the result further have to check it for null.
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "no control named " << name;
    return child;
}

void Click(const QWidget& parent, const char* name) {
    auto* button = Control<QAbstractButton>(parent, name);
    ASSERT_NE(button, nullptr);
    // A disabled button would swallow the click without a trace, so this is reported here. The
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The operator steps through a drop-down list with the keyboard until the text shows.
void Choose(QComboBox* combo, const QString& text) {
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    // Starts from the first entry and presses Down at most count() times, so a text that is not in
    // the list ends in the assertion below and not in an endless loop.
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i) {
        QTest::keyClick(combo, Qt::Key_Down);
    }
    ASSERT_EQ(combo->currentText(), text);
}

Rows TableRows(const QTableWidget* table) {
    Rows rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Both cells of each row must exist, as their items are used without a check.
        rows.emplace_back(table->item(row, 0)->text().toStdString(),
                          table->item(row, 1)->text().toStdString());
    }
    return rows;
}

class DataSourcesDialogTest : public PageTest {
protected:
    DataSourcesDialogTest() {
        ownDataSources = false;
        // The two files give one source of each kind. Tests compare the user file's text exactly,
        // so changing these contents means changing those expectations too.
        system.write("odbc.ini", "[Sys]\nDriver=MariaDB Unicode\nServer=db.example\n");
        user.write("odbc.ini", "[Old]\nDriver=SQLite3\nDatabase=/old.db\n");
    }

    std::string userFile() const { return odbc.userFile(); }
    std::string userText() const { return odbc.userText(); }

    // Types into the cell as the operator does: start editing, type, Enter. An editor still
    // open elsewhere is closed first, as a click on another cell would.
    void editCell(QTableWidget* table, int row, int column, const QString& text) {
        // Enter commits what the earlier editor holds. The events are processed before the new
        // cell is opened, so visibleEditor below cannot find the old editor.
        if (QLineEdit* open = visibleEditor(table)) {
            QTest::keyClick(open, Qt::Key_Return);
            QApplication::processEvents();
        }
        table->setCurrentCell(row, column);
        table->editItem(table->item(row, column));
        QLineEdit* editor = visibleEditor(table);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        type(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on its next turn of the event loop.
        QApplication::processEvents();
        // Confirms that the text reached the table's item; the dialog would otherwise save the old
        // value and the test would fail later, far from the cause.
        ASSERT_EQ(table->item(row, column)->text(), text);
    }

    // Closed editors linger until deleted later; the open one is the visible one.
    static QLineEdit* visibleEditor(QTableWidget* table) {
        for (QLineEdit* editor : table->viewport()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }

    // Finds a row by its key text, so tests need not depend on where a driver's keys are placed.
    // Gives -1 when the key is absent.
    static int RowOf(const QTableWidget* table, const QString& key) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == key) {
                return row;
            }
        }
        return -1;
    }

    // The list as rows of name, driver and kind.
    static std::vector<std::vector<std::string>> Listed(const QWidget& dialog) {
        std::vector<std::vector<std::string>> items;
        auto* list = Control<QTreeWidget>(dialog, "dataSources");
        // Control may have returned null after reporting the miss; the list is then simply empty.
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            items.push_back({item->text(0).toStdString(), item->text(1).toStdString(),
                             item->text(2).toStdString()});
        }
        return items;
    }

    static void Select(const QWidget& dialog, const QString& name) {
        auto* list = Control<QTreeWidget>(dialog, "dataSources");
        ASSERT_NE(list, nullptr);
        const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // Item views take mouse events on their viewport, and visualItemRect is in viewport
        // coordinates, so the click goes there and not to the list widget itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(found.front()).center());
        ASSERT_EQ(list->currentItem(), found.front());
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : platform.boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }

    // Declared before system and user, because both are references into it and members are
    // initialised in declaration order.
    OdbcSandbox odbc{OdbcSandbox::InstalledDrivers()};
    const TempDir& system = odbc.systemDirectory();
    const TempDir& user = odbc.directory();
};

TEST_F(DataSourcesDialogTest, AddsEditsAndRemovesAUserDataSourceInTheUserFile) {
    CDataSourcesDialog dialog;
    show(dialog);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Источники данных ODBC");
    EXPECT_EQ(Listed(dialog),
              (std::vector<std::vector<std::string>>{{"Sys", "MariaDB Unicode", "Системный"},
                                                     {"Old", "SQLite3", "Пользовательский"}}));

    const std::string database = user.file("демо.db");
    // The answer the file chooser will give when chooseFile is clicked inside the edit dialog.
    platform.openFiles.push_back(database);
    WhenOpen<CDataSourceEditDialog>([&](CDataSourceEditDialog& edit) {
        type(Control<QLineEdit>(edit, "name"), "ZAQ демо");
        Choose(Control<QComboBox>(edit, "driver"), "SQLite3");
        auto* table = Control<QTableWidget>(edit, "attributes");
        // Choosing the driver alone offers its Database key with an empty value; the chosen file
        // then fills it.
        EXPECT_EQ(TableRows(table), (Rows{{"Database", ""}}));
        Click(edit, "chooseFile");
        Click(edit, "ok");
    });
    // Returns only after the armed function has closed the edit dialog, so the checks below see
    // the finished result.
    Click(dialog, "add");
    ASSERT_EQ(platform.fileRequests.size(), 1u);
    EXPECT_EQ(Listed(dialog),
              (std::vector<std::vector<std::string>>{{"Sys", "MariaDB Unicode", "Системный"},
                                                     {"Old", "SQLite3", "Пользовательский"},
                                                     {"ZAQ демо", "SQLite3", "Пользовательский"}}));
    EXPECT_NE(userText().find("[ZAQ демо]\nDriver=SQLite3\nDatabase=" + database + "\n"),
              std::string::npos)
        << userText();

    // Another driver offers its keys beside the filled one; a rename takes the old name away.
    Select(dialog, "ZAQ демо");
    WhenOpen<CDataSourceEditDialog>([&](CDataSourceEditDialog& edit) {
        auto* name = Control<QLineEdit>(edit, "name");
        EXPECT_EQ(name->text().toStdString(), "ZAQ демо");
        name->selectAll();
        type(name, "ZAQ2");
        Choose(Control<QComboBox>(edit, "driver"), "PostgreSQL Unicode");
        auto* table = Control<QTableWidget>(edit, "attributes");
        // The filled Database row is kept when the driver changes, and the new driver's keys are
        // added after it without values.
        EXPECT_EQ(TableRows(table),
                  (Rows{{"Database", database}, {"Servername", ""}, {"Port", ""}}));
        editCell(table, RowOf(table, "Servername"), 1, "localhost");
        Click(edit, "ok");
    });
    Click(dialog, "edit");
    EXPECT_EQ(userText().find("ZAQ демо"), std::string::npos) << userText();
    // Port was offered but left empty, and it does not appear in the written section.
    EXPECT_NE(userText().find("[ZAQ2]\nDriver=PostgreSQL Unicode\nDatabase=" + database +
                              "\nServername=localhost\n"),
              std::string::npos)
        << userText();

    // Asked first; No keeps it.
    Select(dialog, "ZAQ2");
    // One answer for each of the two remove clicks, used in order: No for the first, Yes for the
    // second.
    platform.answers = {MessageAnswer::No, MessageAnswer::Yes};
    Click(dialog, "remove");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Удалить источник данных \"ZAQ2\"?");
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Question);
    EXPECT_EQ(platform.boxes[0].buttons, MessageButtons::YesNo);
    // After No the section must still be in the file; the second click then removes it.
    EXPECT_NE(userText().find("[ZAQ2]"), std::string::npos);
    Select(dialog, "ZAQ2");
    Click(dialog, "remove");
    EXPECT_EQ(userText().find("ZAQ2"), std::string::npos);
    // The other source is untouched. The extra line break at the end is the separator that remains
    // from the removed section.
    EXPECT_EQ(userText(), "[Old]\nDriver=SQLite3\nDatabase=/old.db\n\n");
    EXPECT_EQ(platform.boxes.size(), 2u);
}

TEST_F(DataSourcesDialogTest, TakenNameOrBadKeyIsRefusedAndTheEditStaysOpen) {
    CDataSourcesDialog dialog;
    show(dialog);
    bool stayedOpen = false;
    WhenOpen<CDataSourceEditDialog>([&](CDataSourceEditDialog& edit) {
        // Differs from the existing Old only in case, and is still refused as taken.
        type(Control<QLineEdit>(edit, "name"), "old");
        Choose(Control<QComboBox>(edit, "driver"), "SQLite3");
        editCell(Control<QTableWidget>(edit, "attributes"), 0, 1, "/new.db");
        Click(edit, "ok");
        auto* name = Control<QLineEdit>(edit, "name");
        name->selectAll();
        type(name, "New");
        Click(edit, "addRow");
        auto* table = Control<QTableWidget>(edit, "attributes");
        // An equals sign separates key and value in the file, so such a key could not be read back
        // as it was typed. Row 1 is the one addRow appended after Database.
        editCell(table, 1, 0, "Bad=Key");
        editCell(table, 1, 1, "1");
        Click(edit, "ok");
        // Read before cancel is clicked, since it must show that both refusals left the dialog
        // open.
        stayedOpen = edit.isVisible();
        Click(edit, "cancel");
    });
    Click(dialog, "add");
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxTexts().size(), 2u);
    EXPECT_EQ(boxTexts()[0], "Источник данных \"old\" уже есть. Выберите другое имя.");
    EXPECT_EQ(boxTexts()[1], "Недопустимое имя параметра \"Bad=Key\"");
    // Two refusals and a cancel leave the user's file exactly as the fixture wrote it.
    EXPECT_EQ(userText(), "[Old]\nDriver=SQLite3\nDatabase=/old.db\n");
}

TEST_F(DataSourcesDialogTest, WriteIntoAReadOnlyFileReportsAnErrorAndLeavesTheFileAsItWas) {
    const std::string before = userText();
    ReadOnlyFile readOnly(user.path(), userFile());
    // File permissions do not bind every process, root for one; the write would then succeed and
    // the test would prove nothing.
    if (!readOnly.holds()) {
        GTEST_SKIP() << "this process writes read-only files";
    }
    CDataSourcesDialog dialog;
    show(dialog);
    bool stayedOpen = false;
    WhenOpen<CDataSourceEditDialog>([&](CDataSourceEditDialog& edit) {
        type(Control<QLineEdit>(edit, "name"), "New");
        Choose(Control<QComboBox>(edit, "driver"), "SQLite3");
        editCell(Control<QTableWidget>(edit, "attributes"), 0, 1, "/new.db");
        Click(edit, "ok");
        // The dialog stays open after the failed write, so the operator keeps what was typed.
        // WhenOpen cancels it once this function returns.
        stayedOpen = edit.isVisible();
    });
    Click(dialog, "add");
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(platform.boxes[0].text, "Не удалось записать источник данных \"New\" в файл " +
                                          userFile() + ":\nGeneral error request failed");

    Select(dialog, "Old");
    Click(dialog, "remove");
    // Three boxes in all: the failed add, the question before removal, and the failed removal. The
    // last one is therefore at index 2.
    ASSERT_EQ(platform.boxes.size(), 3u);
    EXPECT_EQ(platform.boxes[2].icon, MessageIcon::Error);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // The reason that follows the line break is left open.
    EXPECT_EQ(platform.boxes[2].text.rfind(
                  "Не удалось удалить источник данных \"Old\" из файла " + userFile() + ":\n", 0),
              0u)
        << platform.boxes[2].text;
    EXPECT_EQ(userText(), before);
    EXPECT_EQ(Listed(dialog).size(), 2u);
}

TEST_F(DataSourcesDialogTest, SystemSourcesAreReadOnlyWhenTheirFileMayNotBeWritten) {
    // Only the system file is made read-only. Selecting Sys must disable edit and remove but leave
    // test enabled, as it writes nothing, while Old in the user file stays fully editable.
    ReadOnlyFile readOnly(system.path(), system.file("odbc.ini"));
    if (!readOnly.holds()) {
        GTEST_SKIP() << "this process writes read-only files";
    }
    CDataSourcesDialog dialog;
    show(dialog);
    Select(dialog, "Sys");
    EXPECT_FALSE(Control<QPushButton>(dialog, "edit")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, "remove")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(dialog, "test")->isEnabled());
    EXPECT_TRUE(Control<QLabel>(dialog, "files")->text().endsWith("odbc.ini (только чтение)"));
    Select(dialog, "Old");
    EXPECT_TRUE(Control<QPushButton>(dialog, "edit")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(dialog, "remove")->isEnabled());
}

TEST_F(DataSourcesDialogTest, TestUsesTheTypedLoginAndNeverShowsOrStoresThePassword) {
    const std::string password = "Secret-42";
    // The password is also part of the Broken driver's path, so the driver manager's error text is
    // bound to repeat it. That puts the masking to a real test.
    user.write("odbc.ini", "[Lite]\nDriver=SQLite3\nDatabase=" + user.file("lite.db") +
                               "\n\n[Broken]\nDriver=/nonexistent/" + password + "/libzaq.so\n");
    CDataSourcesDialog dialog;
    show(dialog);
    auto* passwordEdit = Control<QLineEdit>(dialog, "password");
    EXPECT_EQ(passwordEdit->echoMode(), QLineEdit::Password);
    type(Control<QLineEdit>(dialog, "user"), "zaq");
    type(passwordEdit, QString::fromStdString(password));

    Select(dialog, "Lite");
    Click(dialog, "test");
    Select(dialog, "Broken");
    Click(dialog, "test");
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].text, "Подключение к источнику данных \"Lite\" установлено.");
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(platform.boxes[1].icon, MessageIcon::Error);
    // The path is still shown, with just the password part replaced, so the message stays useful.
    EXPECT_NE(platform.boxes[1].text.find("/nonexistent/***/libzaq.so"), std::string::npos)
        << platform.boxes[1].text;
    for (const MessageBoxRequest& box : platform.boxes) {
        EXPECT_EQ(box.text.find(password), std::string::npos) << box.text;
    }
    // The line break belongs to the search: it matches a value that ends a line, as a stored login
    // would. The password in the Driver line is followed by more of the path and so does not
    // match.
    EXPECT_EQ(userText().find("zaq\n"), std::string::npos);
    EXPECT_EQ(userText().find("Secret-42\n"), std::string::npos);
}

TEST_F(DataSourcesDialogTest, DatabasePageListsTheSourceAddedThroughItsAdministratorButton) {
    auto page = std::make_unique<CDbPage>();
    page->initialise();
    show(*page);
    // Drops any boxes raised while the page opened, so that the later check covers only the
    // administrator button.
    platform.boxes.clear();
    bool shown = false;
    // Three levels run inside one another: the page's button calls this function,
    // RunDataSourcesDialog opens the list dialog, and its add button opens the edit dialog. Each
    // level is armed before the call that blocks on it.
    platform.insideAdministrator = [&] {
        WhenOpen<CDataSourcesDialog>([&](CDataSourcesDialog& dialog) {
            WhenOpen<CDataSourceEditDialog>([&](CDataSourceEditDialog& edit) {
                type(Control<QLineEdit>(edit, "name"), "Added");
                Choose(Control<QComboBox>(edit, "driver"), "SQLite3");
                editCell(Control<QTableWidget>(edit, "attributes"), 0, 1, "/added.db");
                Click(edit, "ok");
            });
            Click(dialog, "add");
            // Reached only after the edit dialog has closed. Closing the list lets
            // RunDataSourcesDialog return, and the page can then read the sources again.
            Click(dialog, "close");
        });
        shown = RunDataSourcesDialog(page.get());
    };
    Click(*page, "odbcAdministrator");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(platform.boxes.empty());
    auto* combo = Control<QComboBox>(*page, "dataSource");
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) {
        items.push_back(combo->itemText(i).toStdString());
    }
    // The built-in name, which no data source here bears, stays shown and selected.
    EXPECT_EQ(items, (std::vector<std::string>{"ZAQ", "Sys (System DSN)", "Added (User DSN)",
                                               "Old (User DSN)"}));
    EXPECT_EQ(combo->currentIndex(), 0);
    // Without a parent the call has to return false at once. No WhenOpen is armed here, so a
    // dialog that opened would wait with nobody to close it.
    EXPECT_FALSE(RunDataSourcesDialog(nullptr));
}

}  // namespace
}  // namespace zaq::test
