/*
 * Gives ODBC its own odbc.ini and odbcinst.ini files, in a system directory shared by the process
 * and a user directory for each sandbox. The setters overwrite whole files, and the Add methods
 * build on them by keeping the text so far.
 */
#include "support/OdbcSandbox.h"

#include <sys/stat.h>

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

const TempDir& ProcessSystemDirectory() {
    // The initialiser runs once, so ODBCSYSINI keeps one value and the directory lasts until the
    // process exits.
    static const TempDir* dir = [] {
        static TempDir made;
        chmod(made.path().c_str(), 0755);
        setenv("ODBCSYSINI", made.path().c_str(), 1);
        return &made;
    }();
    return *dir;
}

std::string Sections(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += "[" + name + "]\nDriver=zaq-test-no-driver\n";
    }
    return text;
}

}  // namespace

// Initialising m_systemFile makes the shared directory, so ODBCSYSINI is set before any file is
// written.
OdbcSandbox::OdbcSandbox(const std::string& drivers)
    : m_systemFile(ProcessSystemDirectory().file("odbc.ini")),
      m_odbcini("ODBCINI", m_dir.file("odbc.ini").c_str()) {
    ProcessSystemDirectory().write("odbcinst.ini", drivers);
    SetSystemFile("");
    chmod(m_dir.path().c_str(), 0755);
}

OdbcSandbox::~OdbcSandbox() {
    SetSystemFile("");
}

OdbcSandbox& OdbcSandbox::Get() {
    static OdbcSandbox sandbox;
    return sandbox;
}

const TempDir& OdbcSandbox::systemDirectory() const {
    return ProcessSystemDirectory();
}

std::string OdbcSandbox::InstalledDrivers() {
    return DriversIn("/etc") + "\n[Zaq Test Driver]\nDriver=/nonexistent/libzaq.so\n";
}

std::string OdbcSandbox::DriversIn(const std::string& systemIniDirectory) {
    return ReadFile(systemIniDirectory + "/odbcinst.ini");
}

void OdbcSandbox::AddSystemSource(const std::string& name, const std::string& body) {
    // The file is rewritten from m_system, so text put there by SetSystemFile or Define is
    // replaced.
    m_system += "[" + name + "]\n" + body + "\n";
    SetSystemFile(m_system);
}

void OdbcSandbox::AddUserSource(const std::string& name, const std::string& body) {
    m_user += "[" + name + "]\n" + body + "\n";
    SetUserFile(m_user);
}

void OdbcSandbox::SetSystemFile(const std::string& text) const {
    std::ofstream(m_systemFile, std::ios::binary | std::ios::trunc) << text;
}

void OdbcSandbox::SetUserFile(const std::string& text) const {
    m_dir.write("odbc.ini", text);
}

void OdbcSandbox::Define(const std::vector<std::string>& system,
                         const std::vector<std::string>& user) {
    // m_system and m_user are left alone, so a later Add call does not keep these sections.
    SetSystemFile(Sections(system));
    SetUserFile(Sections(user));
}

}  // namespace zaq::test
