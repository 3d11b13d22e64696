#include "app/CSettingsApp.h"

#include "app/CDialogStyle.h"
#include "app/CMainDialog.h"
#include "app/QtPlatform.h"
#include "app/QtTranslations.h"

namespace zaq {

CSettingsApp::CSettingsApp(int& argc, char** argv) : QApplication(argc, argv) {
    setWindowIcon(QIcon(QStringLiteral(":/zaq/zaqsettings.png")));
    InstallRussianTranslations(*this);
    setStyle(new CDialogStyle);
}

int CSettingsApp::run() {
    QtPlatform platform;
    InstallPlatform(&platform);
    {
        CMainDialog dialog;
        dialog.exec();
    }
    InstallPlatform(nullptr);
    return 0;
}

}  // namespace zaq
