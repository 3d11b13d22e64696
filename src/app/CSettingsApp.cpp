/*
 * Sets up icon, translations and style in the constructor, then run() shows the main dialog
 * modally and returns 0 however it closes.
 */
#include "app/CSettingsApp.h"

#include "app/CDialogStyle.h"
#include "app/CMainDialog.h"
#include "app/QtPlatform.h"
#include "app/QtTranslations.h"
#include "app/StartupPhases.h"

namespace zaq {

CSettingsApp::CSettingsApp(int& argc, char** argv) : QApplication(argc, argv) {
    MarkStartupPhase("QApplication");
    setWindowIcon(QIcon(QStringLiteral(":/zaq/zaqsettings.png")));
    MarkStartupPhase("window icon");
    InstallRussianTranslations(*this);
    MarkStartupPhase("translations");
    // QApplication takes ownership of the style.
    setStyle(new CDialogStyle);
    MarkStartupPhase("style");
}

int CSettingsApp::run() {
    QtPlatform platform;
    InstallPlatform(&platform);
    {
        // The inner block destroys the dialog while the platform is still installed.
        CMainDialog dialog;
        MarkStartupPhase("main window made");
        dialog.exec();
    }
    InstallPlatform(nullptr);
    return 0;
}

}  // namespace zaq
