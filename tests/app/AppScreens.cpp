#include <QByteArray>
#include <QtGlobal>

namespace {

// The main window is tested on the review's screens: 1280 × 1024 first (the primary), then
// 1024 × 768, and both at scales 1.5 and 2 as the window sees them, in logical pixels. The
// offscreen platform's own screen is smaller than the expanded window. Set before main() makes
// the application, wherever the platform is left to the tests.
const bool kScreensChosen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZAQ_FIXTURES_DIR "/app/screens.json");
    }
    return true;
}();

}  // namespace
