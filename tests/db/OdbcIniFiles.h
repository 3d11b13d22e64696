#pragma once

#include <memory>
#include <string>

#include "support/TempDir.h"

namespace zaq::test {

// Private system and user odbc.ini files with the services' drivers, so a test decides
// exactly which data sources exist. The driver manager reads ODBCSYSINI once per process, so
// the system directory is the process's own and only its odbc.ini changes from test to test;
// ODBCINI points at a file of this object's and comes back at the end of the scope.
// The driver manager also keeps what it looked up for a data-source name, found or not, for
// the rest of the process: tests of one executable never reuse a name with another meaning
// (ctest runs each test in a process of its own anyway).
class OdbcIniFiles {
public:
    explicit OdbcIniFiles(const std::string& servicesSystemIniDirectory);
    ~OdbcIniFiles();
    OdbcIniFiles(const OdbcIniFiles&) = delete;
    OdbcIniFiles& operator=(const OdbcIniFiles&) = delete;

    // body: "Key=Value" lines.
    void AddSystemSource(const std::string& name, const std::string& body);
    void AddUserSource(const std::string& name, const std::string& body);
    // Whole files, as another tool wrote them.
    void SetSystemFile(const std::string& text);
    void SetUserFile(const std::string& text);

    const TempDir& directory() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_systemFile;
    std::string m_system;
    std::string m_user;
    std::unique_ptr<ScopedEnv> m_userEnv;
};

}  // namespace zaq::test
