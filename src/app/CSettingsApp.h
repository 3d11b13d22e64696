#pragma once

#include <QApplication>

namespace zaq {

// The application: installs the GUI's platform and the ODBC database layer, runs the main
// window modally and ends when it closes. Nothing is saved on the way out.
class CSettingsApp : public QApplication {
    Q_OBJECT

public:
    CSettingsApp(int& argc, char** argv);

    int run();
};

}  // namespace zaq
