#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace zaq::test {

// Data sources of the test's own choosing. The driver manager fixes its system directory
// (ODBCSYSINI) at its first use in a process, so the process has one, made by the first
// sandbox and open to the unprivileged user that the read-only tests become; each sandbox
// writes its drivers and an empty odbc.ini there and empties that odbc.ini again at the end.
// ODBCINI points at a user file of the sandbox's own, not yet written, until the end of its
// scope.
// The driver manager also keeps what it looked up for a data-source name, found or not, for
// the rest of the process: tests of one executable never reuse a name with another meaning
// (ctest runs each test in a process of its own anyway).
class OdbcSandbox {
public:
    // drivers: the text of odbcinst.ini.
    explicit OdbcSandbox(const std::string& drivers = "");
    ~OdbcSandbox();
    OdbcSandbox(const OdbcSandbox&) = delete;
    OdbcSandbox& operator=(const OdbcSandbox&) = delete;

    // One sandbox without drivers for the rest of the process, for fixtures that only list
    // data sources.
    static OdbcSandbox& Get();

    // The machine's drivers, to connect for real, and "Zaq Test Driver", whose library does
    // not exist.
    static std::string InstalledDrivers();
    // The drivers of the odbcinst.ini in another system directory.
    static std::string DriversIn(const std::string& systemIniDirectory);

    // body: "Key=Value" lines; each call adds a section to those added before.
    void AddSystemSource(const std::string& name, const std::string& body);
    void AddUserSource(const std::string& name, const std::string& body);
    // Whole files, as another tool wrote them.
    void SetSystemFile(const std::string& text) const;
    void SetUserFile(const std::string& text) const;
    // Both files anew, each with data sources of these names on a driver that does not exist:
    // listing needs none, and a connection fails at once.
    void Define(const std::vector<std::string>& system, const std::vector<std::string>& user);

    const TempDir& systemDirectory() const;
    const std::string& systemFile() const { return m_systemFile; }
    std::string userFile() const { return m_dir.file("odbc.ini"); }
    std::string userText() const { return m_dir.read("odbc.ini"); }
    // Where the user file is, for the test's other files.
    const TempDir& directory() const { return m_dir; }

private:
    std::string m_systemFile;
    TempDir m_dir;
    std::string m_system;
    std::string m_user;
    ScopedEnv m_odbcini;
};

}  // namespace zaq::test
