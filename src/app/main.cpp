#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/CSettingsApp.h"
#include "platform/ProcessInfo.h"
#include "platform/SettingsPlaces.h"

namespace {

constexpr const char* kUsage =
    "usage: zaqsettings [chkdb] [zaq] [ODBC=dsn [USER=name [PASSWORD=secret]]]\n"
    "\n"
    "Edits the settings of ZAQ, tests its two database connections and checks the ZAQ\n"
    "database's structure.\n"
    "\n"
    "  chkdb             run the structure check at start (also /chkdb, -chkdb)\n"
    "  zaq               lock the connection and directory settings (also /zaq, -zaq)\n"
    "  ODBC=, USER=, PASSWORD=\n"
    "                    connect with these values (read in capitals, as ZAQ passes them)\n"
    "  --help, --version print this text or the version and exit\n"
    "\n"
    "Needs a display; zaqctl does the same work on a terminal.\n"
    "\n";

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// What Qt says while it starts, held back: when it cannot give a window system it ends the
// process with abort() and several lines about reinstalling, where one line says more.
QStringList& StartMessages() {
    static QStringList messages;
    return messages;
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        StartMessages().append(message);
        return;
    }
    const QString reason = StartMessages().isEmpty() ? message : StartMessages().first();
    std::fprintf(stderr, "zaqsettings: the window system cannot be started: %s\n",
                 reason.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(zaq::kSettingsPlaces, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zaqsettings %s\n", ZAQ_VERSION);
            return 0;
        }
    }
    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        std::fputs(
            "zaqsettings: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
            "zaqctl works without one\n",
            stderr);
        return 1;
    }
    qInstallMessageHandler(HoldStartMessage);
    // Before Qt takes out the arguments it knows: the switches and the connection words are
    // looked for in the whole command line.
    zaq::RecordCommandLine(argc, argv);
    zaq::CSettingsApp app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : StartMessages()) {
        qWarning("%s", qPrintable(message));
    }
    return app.run();
}
