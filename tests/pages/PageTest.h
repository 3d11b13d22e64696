#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PagePlatform.h"
#include "support/TempDir.h"

class QString;
class QWidget;

namespace zaq::test {

// A fresh process as the pages see it: empty Settings, a temporary Windows directory, a
// working directory without a local settings file, the ODBC link installed and every box
// answered by the scripted platform. The data sources are the sandbox's, none at the start,
// unless a derived fixture clears ownDataSources in its constructor to see the machine's.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the Windows directory's settings file from UTF-8 lines, as cp1251 with CR LF.
    void writeSettingsFile(std::string_view utf8Lines, std::string_view name = "zaq.ini");
    // The settings file's bytes as UTF-8.
    std::string settingsFile(std::string_view name = "zaq.ini") const;
    // The value of section/key in the settings file, UTF-8; "<missing>" when it is not there.
    std::string fileValue(std::string_view section, std::string_view key) const;

    // Types text key by key, letters of any alphabet included.
    static void type(QWidget* widget, const QString& text);

    // Object names of the widgets that Tab visits, from first on, count of them; first
    // ends the list when Tab comes back to it.
    static std::vector<std::string> tabOrder(QWidget* first, std::size_t count);

    // Shows the page offscreen so that clicks and keys reach it as on screen.
    static void show(QWidget& page);

    bool ownDataSources = true;
    PagePlatform platform;
    TempDir windows;
    TempDir work;

private:
    std::string m_oldWorkingDirectory;
    std::optional<ScopedEnv> m_windir;
};

}  // namespace zaq::test
