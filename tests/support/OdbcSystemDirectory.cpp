/*
 * Builds a private ODBC system directory on the first call and returns the same one afterwards.
 */
#include "support/OdbcSystemDirectory.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zaq::test {
namespace {

std::string InstalledDriverList() {
    std::ifstream in("/etc/odbcinst.ini");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

const TempDir& OdbcSystemDirectory() {
    static TempDir dir;
    // The static's initializer runs once per process, so later calls neither rewrite the files nor
    // set ODBCSYSINI again.
    static bool made = [] {
        dir.write("odbcinst.ini",
                  InstalledDriverList() + "\n[Zaq Test Driver]\nDriver=/nonexistent/libzaq.so\n");
        dir.write("odbc.ini", "");
        // Open to the unprivileged user that the read-only tests become.
        chmod(dir.path().c_str(), 0755);
        setenv("ODBCSYSINI", dir.path().c_str(), 1);
        return true;
    }();
    (void)made;
    return dir;
}

}  // namespace zaq::test
