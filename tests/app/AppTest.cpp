/*
 * Gives a test of the main window its own Windows directory, fresh settings and a recorded command
 * line, so that one test does not see what another changed. WINDIR is redirected on construction,
 * SetUp fills the directory from the fixture, and open records the command line before it builds
 * the dialog, whose start depends on it.
 */
#include "AppTest.h"

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CMainDialog.h"
#include "app/CResultView.h"
#include "app/MainWindowReferences.h"
#include "platform/ProcessInfo.h"
#include "settings/Settings.h"
#include "support/OdbcSandbox.h"

namespace zaq::test {

// Members are built in the order of their declaration, so windows already has its directory when
// its path is read here.
AppTest::AppTest() : m_windir("WINDIR", windows.path().c_str()) {}

void AppTest::SetUp() {
    OdbcSandbox::Get().Define({}, {});
    ResetGlobalSettings();
    std::ifstream in(fixture("ZAQ.ini"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    windows.write("ZAQ.ini", bytes.str());
}

void AppTest::TearDown() {
    RecordCommandLine(std::vector<std::string>{});
}

std::unique_ptr<CMainDialog> AppTest::open(std::vector<std::string> arguments, QScreen* screen) {
    arguments.insert(arguments.begin(), "/usr/bin/zaqsettings");
    RecordCommandLine(std::move(arguments));
    auto dialog = std::make_unique<CMainDialog>();
    if (screen) {
        dialog->setScreen(screen);
    }
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
}

std::vector<std::pair<std::string, std::string>> AppTest::windowsDirectoryFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(windows.path())) {
        const std::string name = entry.path().filename().string();
        files.emplace_back(name, windows.read(name));
    }
    // Directory iteration has no fixed order; sorting lets two listings be compared with ==.
    std::sort(files.begin(), files.end());
    return files;
}

std::string AppTest::fixture(const std::string& name) {
    return std::string(ZAQ_FIXTURES_DIR) + "/app/" + name;
}

}  // namespace zaq::test
