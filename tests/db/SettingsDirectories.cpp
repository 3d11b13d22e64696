/*
 * Points WINDIR and the process's working directory at two temporary directories, writes cp1251
 * settings files into them, and changes back on destruction.
 */
#include "SettingsDirectories.h"

#include <unistd.h>

#include "platform/Encoding.h"
#include "platform/ProcessInfo.h"

namespace zaq::test {

SettingsDirectories::SettingsDirectories() : m_previousDirectory(WorkingDirectory()) {
    m_windir = std::make_unique<ScopedEnv>("WINDIR", m_windows.path().c_str());
    if (chdir(m_working.path().c_str()) != 0) {
        // Empty means the directory never changed, so the destructor skips going back.
        m_previousDirectory.clear();
    }
    SetProgramName("zaqsettings");
}

SettingsDirectories::~SettingsDirectories() {
    // This body runs before members are destroyed, so m_working still exists here.
    if (!m_previousDirectory.empty() && chdir(m_previousDirectory.c_str()) != 0) {
        m_previousDirectory.clear();
    }
}

void SettingsDirectories::WriteLocalFile(const std::string& utf8Text) {
    m_working.write("zaqsettings.ini", Utf8ToCp1251(utf8Text));
}

void SettingsDirectories::WriteWindowsFile(const std::string& utf8Text) {
    m_windows.write("ZAQ.ini", Utf8ToCp1251(utf8Text));
}

}  // namespace zaq::test
