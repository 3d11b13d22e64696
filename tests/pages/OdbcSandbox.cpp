/*
 * Writes the system and user lists of data sources into a temporary directory and points the ODBC
 * driver manager there through its environment variables.
 */
#include "OdbcSandbox.h"

#include <cstdlib>

namespace zaq::test {
namespace {

std::string Sections(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        // No such driver: listing needs none, and a connection fails at once.
        text += "[" + name + "]\nDriver=zaq-test-no-driver\n";
    }
    return text;
}

}  // namespace

OdbcSandbox& OdbcSandbox::Get() {
    static OdbcSandbox sandbox;
    return sandbox;
}

OdbcSandbox::OdbcSandbox() {
    m_dir.write("odbcinst.ini", "");
    Define({}, {});
    // The manager looks for odbc.ini and odbcinst.ini in this directory, while ODBCINI names the
    // user's file itself; hence the two kinds of path.
    setenv("ODBCSYSINI", m_dir.path().c_str(), 1);
    setenv("ODBCINI", m_dir.file("user.ini").c_str(), 1);
}

void OdbcSandbox::Define(const std::vector<std::string>& system,
                         const std::vector<std::string>& user) {
    m_dir.write("odbc.ini", Sections(system));
    m_dir.write("user.ini", Sections(user));
}

}  // namespace zaq::test
