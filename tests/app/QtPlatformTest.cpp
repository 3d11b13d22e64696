#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>

#include "app/CFolderChooserDialog.h"
#include "app/CResultView.h"
#include "app/MainWindowReferences.h"
#include "app/QtPlatform.h"
#include "pages/CDirectoriesPage.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

namespace zaq::test {
namespace {

// Runs act on the next modal window that is not `after` once it is up, from the event loop
// that the modal window's exec() runs.
void WhenModal(std::function<void(QWidget*)> act, QWidget* after = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, after] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != after && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

struct BoxCase {
    const char* name;
    MessageBoxRequest request;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;  // NoButton: Esc
    MessageAnswer answer;
};

class QtPlatformBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(QtPlatformBoxTest, ShowsTheBoxAsAskedAndReturnsTheButtonPressed) {
    const BoxCase& c = GetParam();
    QWidget mainWindow;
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
        if (c.press == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(c.press)->click();
        }
    });
    QtPlatform platform;
    EXPECT_EQ(platform.ShowMessage(c.request), c.answer);
    PublishMainWindow(nullptr);

    QString text = QString::fromStdString(c.request.text);
    EXPECT_EQ(seen.text, text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(seen.caption, QString::fromStdString(c.request.caption));
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.parent, c.request.owner == MessageOwner::MainWindow ? &mainWindow : nullptr);
}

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
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(QtPlatformTest, ReportGoesToThePublishedResultPane) {
    QtPlatform platform;
    platform.AppendReport("no pane yet\r\n");
    CResultView view;
    PublishResultView(&view);
    platform.AppendReport("Database type: postgres\r\n");
    platform.AppendReport("Таблица SITE");
    EXPECT_EQ(view.reportText(), QStringLiteral("Database type: postgres\nТаблица SITE"));
    PublishResultView(nullptr);
}

TEST(QtPlatformTest, ARefusedCharacterIsToldInABoxOverTheKeystrokeAndTheEditStaysWhole) {
    ResetGlobalSettings();
    QtPlatform platform;
    InstallPlatform(&platform);
    CDirectoriesPage page;
    page.initialise();
    page.show();
    auto* edit = page.findChild<QLineEdit*>(QStringLiteral("dataDirectory"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("/srv/данные"));
    edit->setFocus();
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
    EXPECT_EQ(GlobalSettings().dataDirectory, "/srv2/\xE4\xE0\xED\xED\xFB\xE5");
    InstallPlatform(nullptr);
    ResetGlobalSettings();
}

class FolderChooserTest : public ::testing::Test {
protected:
    FolderChooserTest() {
        std::filesystem::create_directories(root.file("Данные/сейсмограммы"));
        root.write("Данные/readme.txt", "x");
    }

    static QLabel* Status(QWidget* dialog) {
        return dialog->findChild<QLabel*>(QStringLiteral("status"));
    }
    static QPushButton* Ok(QWidget* dialog) {
        return dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"))
            ->button(QDialogButtonBox::Ok);
    }

    TempDir root;
};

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
    const QModelIndex parent = tree->currentIndex().parent();
    tree->setCurrentIndex(parent);
    EXPECT_EQ(Status(&dialog)->text(), QString::fromStdString(root.path()));
}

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

TEST_F(FolderChooserTest, ReturnsTheConfirmedFolderAsUtf8AndNothingWhenCancelled) {
    QtPlatform platform;
    const std::string folder = root.file("Данные/сейсмограммы");
    WhenModal([](QWidget* modal) { Ok(modal)->click(); });
    EXPECT_EQ(platform.ChooseFolder("Выбор каталога", folder), folder);

    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(platform.ChooseFolder("Выбор каталога", folder), std::nullopt);
}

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
        request.defaultExtension = "log";
        request.confirmOverwrite = true;
        request.initialPath = dir.path() + "/";
        return request;
    }

    TempDir dir;
};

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

TEST_F(SaveDialogTest, ReplacesAnExistingFileOnlyAfterConfirmation) {
    dir.write("old.log", "old");
    // Refused: the dialog stays, and is then cancelled.
    WhenModal([&](QWidget* fileDialog) {
        WhenModal(
            [fileDialog](QWidget* box) {
                auto* question = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(question, nullptr);
                question->button(QMessageBox::No)->click();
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
