#include "app/CSettingsApp.h"

#include "app/CMainDialog.h"
#include "app/QtPlatform.h"
#include "app/QtTranslations.h"
#include "db/OdbcDatabaseLink.h"

namespace zaq {

CSettingsApp::CSettingsApp(int& argc, char** argv) : QApplication(argc, argv) {
    setWindowIcon(QIcon(QStringLiteral(":/zaq/zaqsettings.png")));
    InstallRussianTranslations(*this);
}

int CSettingsApp::run() {
    QtPlatform platform;
    zaq::InstallPlatform(&platform);
    zaq::db::InstallOdbcDatabaseLink();
    {
        CMainDialog dialog;
        dialog.exec();
    }
    zaq::InstallPlatform(nullptr);
    return 0;
}

}  // namespace zaq
