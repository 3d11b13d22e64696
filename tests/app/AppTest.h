#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppPlatform.h"
#include "support/TempDir.h"

namespace zaq {
class CMainDialog;
}  // namespace zaq
class QScreen;
class QWidget;

namespace zaq::test {

// A fresh process as the main window sees it: empty Settings, a temporary Windows directory
// holding a settings file whose data source does not exist, no data sources at all, the ODBC
// link installed and every box answered by the scripted platform.
class AppTest : public ::testing::Test {
protected:
    AppTest();
    void SetUp() override;
    void TearDown() override;

    // Records the command line (the program's path first) and shows the main window
    // offscreen, which runs its initialisation; on the primary screen unless one is given
    // (AppScreens.cpp lists the test screens).
    std::unique_ptr<CMainDialog> open(std::vector<std::string> arguments = {},
                                      QScreen* screen = nullptr);

    // The bytes of every file in the Windows directory, by name.
    std::vector<std::pair<std::string, std::string>> windowsDirectoryFiles() const;

    static std::string fixture(const std::string& name);

    TempDir windows;
    AppPlatform platform;

private:
    ScopedEnv m_windir;
};

}  // namespace zaq::test
