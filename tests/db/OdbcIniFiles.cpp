/*
 * Gives a test its own ODBC configuration by writing ini files and pointing environment variables
 * at them. One system directory serves the whole process and is emptied around each object, while
 * the user file belongs to the object.
 */
#include "OdbcIniFiles.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zaq::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Made on first use, with the services' drivers, and removed at exit.
const TempDir& ProcessSystemDirectory(const std::string& servicesSystemIniDirectory) {
    // The initializer runs once, so only the first call's directory counts. The variable must be
    // set before the driver manager first looks at it.
    static const TempDir* dir = [&] {
        static TempDir made;
        made.write("odbcinst.ini", ReadFile(servicesSystemIniDirectory + "/odbcinst.ini"));
        made.write("odbc.ini", "");
        setenv("ODBCSYSINI", made.path().c_str(), 1);
        return &made;
    }();
    return *dir;
}

}  // namespace

OdbcIniFiles::OdbcIniFiles(const std::string& servicesSystemIniDirectory)
    : m_systemFile(ProcessSystemDirectory(servicesSystemIniDirectory).file("odbc.ini")) {
    // An earlier object may have left sources in the shared file.
    SetSystemFile("");
    m_dir.write("user.ini", "");
    m_userEnv = std::make_unique<ScopedEnv>("ODBCINI", m_dir.file("user.ini").c_str());
}

OdbcIniFiles::~OdbcIniFiles() {
    SetSystemFile("");
    m_userEnv.reset();
}

// Rewrites the file from the text gathered by this method alone; text given directly to
// SetSystemFile is lost here.
void OdbcIniFiles::AddSystemSource(const std::string& name, const std::string& body) {
    m_system += "[" + name + "]\n" + body + "\n";
    SetSystemFile(m_system);
}

void OdbcIniFiles::AddUserSource(const std::string& name, const std::string& body) {
    m_user += "[" + name + "]\n" + body + "\n";
    SetUserFile(m_user);
}

void OdbcIniFiles::SetSystemFile(const std::string& text) {
    std::ofstream(m_systemFile, std::ios::binary | std::ios::trunc) << text;
}

void OdbcIniFiles::SetUserFile(const std::string& text) {
    m_dir.write("user.ini", text);
}

}  // namespace zaq::test
