/*
 * Checks that the texts of Qt's standard buttons appear in Russian once the translations are
 * installed on the application. A timer-driven reader is armed first, then a blocking platform
 * call opens the window. The reader collects the button texts and rejects the window, and the
 * comparison follows when the call returns.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/QtPlatform.h"
#include "app/QtTranslations.h"
#include "support/TempDir.h"

namespace zaq::test {
namespace {

// Once the next modal window is up: the texts of its buttons, sorted, into texts; then it
// is closed as Esc would close it.
void ReadButtonsOfNextModal(QStringList& texts) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    // texts is held by reference, so the caller's list has to live until the window has been read.
    QObject::connect(timer, &QTimer::timeout, [timer, &texts] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->text().isEmpty()) {
                // Drops the mnemonic marker, so "&Да" is compared as "Да".
                texts << button->text().remove(QLatin1Char('&'));
            }
        }
        // Sorting takes out the button order, which differs between desktop styles.
        texts.sort();
        modal->reject();
    });
    timer->start();
}

TEST(QtTranslations, StandardButtonsAndFileDialogsReadAsOnARussianDesktop) {
    ASSERT_TRUE(InstallRussianTranslations(*QApplication::instance()))
        << "Qt's Russian translations (qt6-translations-l10n) are missing";
    QtPlatform platform;

    QStringList question;
    ReadButtonsOfNextModal(question);
    MessageBoxRequest request;
    request.text = "Удалить годограф?";
    request.buttons = MessageButtons::YesNo;
    platform.ShowMessage(request);
    EXPECT_EQ(question, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));

    TempDir dir;
    FileDialogRequest open;
    open.initialPath = dir.path() + "/";
    QStringList fileDialog;
    ReadButtonsOfNextModal(fileDialog);
    EXPECT_EQ(platform.ChooseOpenFile(open), std::nullopt);
    // Looks for single texts instead of the whole list, as the file dialog may show further
    // buttons.
    EXPECT_TRUE(fileDialog.contains(QStringLiteral("Открыть")))
        << fileDialog.join(", ").toStdString();
    EXPECT_TRUE(fileDialog.contains(QStringLiteral("Отмена")))
        << fileDialog.join(", ").toStdString();
}

}  // namespace
}  // namespace zaq::test
