#pragma once

#include <memory>
#include <string>

#include "support/TempDir.h"

namespace zaq::test {

// A Windows directory ($WINDIR) and a working directory of the test's own, for the two
// settings files; the program is named as the GUI so the local file is zaqsettings.ini.
// Everything comes back at the end of the scope.
class SettingsDirectories {
public:
    SettingsDirectories();
    ~SettingsDirectories();
    SettingsDirectories(const SettingsDirectories&) = delete;
    SettingsDirectories& operator=(const SettingsDirectories&) = delete;

    // Settings files hold cp1251 bytes; text is given in UTF-8 and converted.
    void WriteLocalFile(const std::string& utf8Text);
    void WriteWindowsFile(const std::string& utf8Text);

private:
    TempDir m_windows;
    TempDir m_working;
    std::string m_previousDirectory;
    std::unique_ptr<ScopedEnv> m_windir;
};

}  // namespace zaq::test
