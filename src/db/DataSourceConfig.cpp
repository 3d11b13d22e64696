#include "db/DataSourceConfig.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "db/ConnectionTimeouts.h"
#include "db/DriverText.h"
#include "db/OdbcHandle.h"
#include "db/WipeText.h"
#include "platform/AsciiCase.h"
#include "platform/FileNames.h"
#include "platform/Quoted.h"
#include "platform/Trimmed.h"

// Exported by libodbcinst but declared only in its private header: the directory of the
// system files, as the driver manager fixed it for this process.
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace zaq::db {
namespace {

// unixODBC keeps a line, a name and a value within 1000 bytes.
constexpr int kValueBufferSize = 1024;
constexpr std::size_t kLongestListBuffer = std::size_t{4} << 20;
constexpr std::size_t kDiagnosticBufferSize = 1024;

// The installer's own functions read and write the file of the current config mode, which is
// process-wide; it goes back to what it was as soon as the call is done.
class ScopedConfigMode {
public:
    explicit ScopedConfigMode(DataSourceScope scope) {
        if (!SQLGetConfigMode(&m_previous)) {
            m_previous = ODBC_BOTH_DSN;
        }
        SQLSetConfigMode(scope == DataSourceScope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
    }
    ~ScopedConfigMode() { SQLSetConfigMode(m_previous); }
    ScopedConfigMode(const ScopedConfigMode&) = delete;
    ScopedConfigMode& operator=(const ScopedConfigMode&) = delete;

private:
    UWORD m_previous = ODBC_BOTH_DSN;
};

// Where reads look. The installer answers a value read in the last 20 seconds from a cache
// keyed on the file argument, even when another process changed the file meanwhile; naming the
// file by its full path keeps one file's answers from standing in for another's. A path with
// "odbcinst" in it would be taken for the driver list, so that one goes by the config mode.
class ReadTarget {
public:
    ReadTarget(DataSourceScope scope, const std::string& path) : m_path(path) {
        if (FoldedAscii(path).find("odbcinst") != std::string::npos || path.empty() ||
            path[0] != '/') {
            m_mode.emplace(scope);
            m_path = "odbc.ini";
        }
    }

    const char* file() const { return m_path.c_str(); }

private:
    std::string m_path;
    std::optional<ScopedConfigMode> m_mode;
};

// The installer's messages for its last call, one line each.
std::string InstallerMessages() {
    std::string text;
    for (WORD record = 1; record <= 8; ++record) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        const RETCODE rc = SQLInstallerError(record, &code, message, sizeof message, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            break;
        }
        if (message[0] == '\0') {
            continue;
        }
        if (!text.empty()) {
            text += '\n';
        }
        text += DriverTextToUtf8(message, sizeof message);
    }
    return text;
}

Error InstallerError(std::string what) {
    std::string messages = InstallerMessages();
    if (messages.empty()) {
        messages = "the driver manager gave no reason";
    }
    return Error{std::move(what) + ":\n" + messages};
}

std::string FileOf(DataSourceScope scope) {
    return scope == DataSourceScope::User ? UserDataSourceFile() : SystemDataSourceFile();
}

// NUL-separated names as the installer lists sections or the keys of one.
Result<std::vector<std::string>> ListNames(const char* section, const char* fileName,
                                           const std::string& path) {
    for (std::size_t size = 16 * 1024; size <= kLongestListBuffer; size *= 2) {
        std::vector<char> buffer(size, '\0');
        const int rc = SQLGetPrivateProfileString(section, nullptr, "", buffer.data(),
                                                  static_cast<int>(size), fileName);
        if (rc < 0) {
            return InstallerError("Не удалось прочитать файл " + path);
        }
        std::vector<std::string> names;
        std::size_t at = 0;
        while (at < size && buffer[at] != '\0') {
            std::string name(buffer.data() + at);
            at += name.size() + 1;
            names.push_back(std::move(name));
        }
        // A full buffer may have cut the list: ask again with more room.
        if (at + kValueBufferSize < size) {
            return names;
        }
    }
    return Error{"Слишком длинный список в файле " + path};
}

std::string ReadValue(const char* section, const char* key, const char* fileName) {
    char value[kValueBufferSize] = {};
    if (SQLGetPrivateProfileString(section, key, "", value, sizeof value, fileName) < 0) {
        return {};
    }
    return value;
}

// The section of sections that names name, in any case.
std::vector<std::string>::const_iterator FindSection(const std::vector<std::string>& sections,
                                                     std::string_view name) {
    return std::find_if(sections.begin(), sections.end(), [&](const std::string& section) {
        return EqualsIgnoringAsciiCase(section, name);
    });
}

// A data source's section of the file target reads, its driver and attributes.
Result<DataSourceDefinition> ReadSection(const std::string& section, const ReadTarget& target,
                                         const std::string& path) {
    DataSourceDefinition definition;
    definition.name = section;
    Result<std::vector<std::string>> keys = ListNames(section.c_str(), target.file(), path);
    if (!keys) {
        return keys.error();
    }
    for (const std::string& key : keys.value()) {
        std::string value = ReadValue(section.c_str(), key.c_str(), target.file());
        if (EqualsIgnoringAsciiCase(key, "Driver")) {
            definition.driver = std::move(value);
        } else {
            definition.attributes.push_back({key, std::move(value)});
        }
    }
    return definition;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

Status Validate(const DataSourceDefinition& definition) {
    const std::string& name = definition.name;
    if (name.empty() || Trimmed(name, kWhiteSpace) != name || HasLineBreak(name) ||
        !SQLValidDSN(name.c_str())) {
        return Error{"Недопустимое имя источника данных " + Quoted(name) +
                     ": имя не может быть пустым, начинаться или кончаться пробелом и "
                     "содержать символы []{}(),;?*=!@\\"};
    }
    if (Trimmed(definition.driver, kWhiteSpace).empty() || HasLineBreak(definition.driver) ||
        definition.driver.find_first_of("[]") != std::string::npos) {
        return Error{"Не выбран драйвер источника данных " + Quoted(name)};
    }
    for (std::size_t i = 0; i < definition.attributes.size(); ++i) {
        const DataSourceAttribute& attribute = definition.attributes[i];
        const std::string_view key = attribute.key;
        if (key.empty() || Trimmed(key, kWhiteSpace) != key || HasLineBreak(key) ||
            key.find_first_of("=[]") != std::string_view::npos || key.front() == ';' ||
            key.front() == '#') {
            return Error{"Недопустимое имя параметра " + Quoted(key)};
        }
        if (EqualsIgnoringAsciiCase(key, "Driver")) {
            return Error{"Драйвер задаётся отдельно, не параметром " + Quoted(key)};
        }
        if (HasLineBreak(attribute.value)) {
            return Error{"Значение параметра " + Quoted(key) + " не может занимать строки"};
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (EqualsIgnoringAsciiCase(definition.attributes[j].key, key)) {
                return Error{"Параметр " + Quoted(key) + " задан дважды"};
            }
        }
    }
    return {};
}

// The file as it was before a change; a failed change puts these bytes back.
class FileSnapshot {
public:
    explicit FileSnapshot(std::string path) : m_path(std::move(path)) {
        m_existed = FileExists(m_path);
        if (m_existed) {
            Result<std::string> bytes = ReadWholeFile(m_path);
            if (bytes) {
                m_bytes = std::move(bytes).value();
            }
        }
    }

    // Error text of the change that failed, with a word on the restore when that failed too.
    Error Restore(Error error) const {
        // A file that could not be read was not changed either.
        if (m_existed && !m_bytes) {
            return error;
        }
        if (!m_bytes) {
            if (FileExists(m_path) && std::remove(m_path.c_str()) != 0) {
                error.message += "\nФайл " + m_path + " остался изменённым.";
            }
            return error;
        }
        Result<std::string> now = ReadWholeFile(m_path);
        if (now && now.value() == *m_bytes) {
            return error;
        }
        if (!ReplaceFileAtomically(m_path, *m_bytes)) {
            error.message += "\nНе удалось вернуть прежнее содержимое файла " + m_path + ".";
        }
        return error;
    }

private:
    std::string m_path;
    bool m_existed = false;
    std::optional<std::string> m_bytes;
};

void AppendKeyword(std::string& text, std::string_view key, std::string_view value) {
    text += key;
    text += '=';
    // Braces keep separators and blanks inside a value; a closing brace is doubled.
    if (value.find_first_of(";{}=") != std::string_view::npos ||
        Trimmed(value, kWhiteSpace) != value) {
        text += '{';
        for (char c : value) {
            text += c;
            if (c == '}') {
                text += '}';
            }
        }
        text += '}';
    } else {
        text += value;
    }
    text += ';';
}

}  // namespace

std::string UserDataSourceFile() {
    if (const char* file = std::getenv("ODBCINI"); file && *file) {
        return file;
    }
    std::string home = "/home";
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    return home + "/.odbc.ini";
}

std::string SystemDataSourceFile() {
    char buffer[FILENAME_MAX + 1] = {};
    // After its first call it answers with its own copy and leaves the buffer alone.
    const char* directory = odbcinst_system_file_path(buffer);
    return std::string(directory ? directory : buffer) + "/odbc.ini";
}

bool SystemDataSourcesWritable() {
    const std::string path = SystemDataSourceFile();
    // The effective user's rights, which are the ones a write runs with.
    if (FileExists(path)) {
        return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    }
    const std::string directory = DirectoryPart(path, ".");
    return faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) == 0;
}

Result<std::vector<DataSourceSummary>> ListDataSources(DataSourceScope scope) {
    const std::string path = FileOf(scope);
    // The installer creates a missing file on a read; looking creates nothing.
    if (!FileExists(path)) {
        return std::vector<DataSourceSummary>{};
    }
    ReadTarget target(scope, path);
    Result<std::vector<std::string>> names = ListNames(nullptr, target.file(), path);
    if (!names) {
        return names.error();
    }
    std::vector<DataSourceSummary> sources;
    for (std::string& name : names.value()) {
        // [ODBC] holds the driver manager's own options, not a data source.
        if (EqualsIgnoringAsciiCase(name, "ODBC")) {
            continue;
        }
        std::string driver = ReadValue(name.c_str(), "Driver", target.file());
        sources.push_back({std::move(name), std::move(driver), scope});
    }
    return sources;
}

Result<std::vector<std::string>> InstalledDrivers() {
    EnvironmentHandle env;
    if (!AllocateOdbc3Environment(env)) {
        return Error{"Не удалось получить список драйверов ODBC"};
    }
    std::vector<std::string> drivers;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[kValueBufferSize] = {};
        SQLCHAR attributes[4096] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT attributesLength = 0;
        const SQLRETURN rc = SQLDrivers(env.get(), direction, name, sizeof name, &nameLength,
                                        attributes, sizeof attributes, &attributesLength);
        if (rc == SQL_NO_DATA) {
            return drivers;
        }
        if (!Succeeded(rc)) {
            std::string message = FirstDiagnosticMessage(SQL_HANDLE_ENV, env.get());
            return Error{"Не удалось получить список драйверов ODBC:\n" +
                         DriverTextToUtf8(message, kDiagnosticBufferSize)};
        }
        direction = SQL_FETCH_NEXT;
        drivers.emplace_back(reinterpret_cast<const char*>(name));
    }
}

Result<DataSourceDefinition> ReadDataSource(std::string_view name, DataSourceScope scope) {
    const std::string path = FileOf(scope);
    Error missing{"Источник данных " + Quoted(name) + " не найден в файле " + path};
    if (!FileExists(path)) {
        return missing;
    }
    ReadTarget target(scope, path);
    Result<std::vector<std::string>> sections = ListNames(nullptr, target.file(), path);
    if (!sections) {
        return sections.error();
    }
    const auto found = FindSection(*sections, name);
    if (found == sections->end()) {
        return missing;
    }
    return ReadSection(*found, target, path);
}

Status WriteDataSource(const DataSourceDefinition& definition, DataSourceScope scope,
                       std::string_view previousName) {
    if (Status valid = Validate(definition); !valid) {
        return valid;
    }
    const std::string path = FileOf(scope);
    const std::string context =
        "Не удалось записать источник данных " + Quoted(definition.name) + " в файл " + path;
    FileSnapshot snapshot(path);
    ScopedConfigMode mode(scope);
    if (!previousName.empty() && !EqualsIgnoringAsciiCase(previousName, definition.name)) {
        if (!SQLRemoveDSNFromIni(std::string(previousName).c_str())) {
            return snapshot.Restore(InstallerError(context));
        }
    }
    // The section goes first and comes back with the driver alone, so no old key survives.
    if (!SQLWriteDSNToIni(definition.name.c_str(), definition.driver.c_str())) {
        return snapshot.Restore(InstallerError(context));
    }
    for (const DataSourceAttribute& attribute : definition.attributes) {
        if (!SQLWritePrivateProfileString(definition.name.c_str(), attribute.key.c_str(),
                                          attribute.value.c_str(), "odbc.ini")) {
            return snapshot.Restore(InstallerError(context));
        }
    }
    return {};
}

Status RemoveDataSource(std::string_view name, DataSourceScope scope) {
    const std::string path = FileOf(scope);
    if (!FileExists(path)) {
        return {};
    }
    FileSnapshot snapshot(path);
    ScopedConfigMode mode(scope);
    if (!SQLRemoveDSNFromIni(std::string(name).c_str())) {
        return snapshot.Restore(InstallerError("Не удалось удалить источник данных " +
                                               Quoted(name) + " из файла " + path));
    }
    return {};
}

std::string DriverConnectionString(const DataSourceDefinition& definition, std::string_view user,
                                   std::string_view password) {
    const bool ownLogin = !user.empty() || !password.empty();
    std::string text;
    AppendKeyword(text, "DRIVER", definition.driver);
    for (const DataSourceAttribute& attribute : definition.attributes) {
        const std::string& key = attribute.key;
        if (EqualsIgnoringAsciiCase(key, "DSN") || EqualsIgnoringAsciiCase(key, "DRIVER") ||
            EqualsIgnoringAsciiCase(key, "FILEDSN") || EqualsIgnoringAsciiCase(key, "SAVEFILE")) {
            continue;
        }
        if (ownLogin &&
            (EqualsIgnoringAsciiCase(key, "UID") || EqualsIgnoringAsciiCase(key, "PWD"))) {
            continue;
        }
        AppendKeyword(text, key, attribute.value);
    }
    if (ownLogin) {
        AppendKeyword(text, "UID", user);
        AppendKeyword(text, "PWD", password);
    }
    return text;
}

namespace {

SQLRETURN ConnectWithString(SQLHDBC connection, std::string& text) {
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(
        connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
        static_cast<SQLSMALLINT>(text.size()), out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    // Both strings hold the password; neither is kept. A plain fill of memory that is freed
    // or left next may be optimised away.
    explicit_bzero(out, sizeof out);
    WipeText(text);
    return rc;
}

}  // namespace

SQLRETURN DriverConnect(SQLHDBC connection, const DataSourceDefinition& definition,
                        std::string_view user, std::string_view password) {
    std::string text = DriverConnectionString(definition, user, password);
    for (const DataSourceAttribute& keyword : TimeoutKeywords(definition)) {
        AppendKeyword(text, keyword.key, keyword.value);
    }
    return ConnectWithString(connection, text);
}

SQLRETURN DataSourceConnect(SQLHDBC connection, std::string_view name, std::string_view user,
                            std::string_view password,
                            const std::vector<DataSourceAttribute>& extra) {
    std::string text;
    AppendKeyword(text, "DSN", name);
    if (!user.empty() || !password.empty()) {
        AppendKeyword(text, "UID", user);
        AppendKeyword(text, "PWD", password);
    }
    for (const DataSourceAttribute& keyword : extra) {
        AppendKeyword(text, keyword.key, keyword.value);
    }
    return ConnectWithString(connection, text);
}

Result<DataSourceDefinition> FindDataSource(std::string_view name) {
    // Each file is listed once and only the named section read: listing the data sources with
    // their drivers first would read the file again for every one of them.
    for (DataSourceScope scope : {DataSourceScope::User, DataSourceScope::System}) {
        const std::string path = FileOf(scope);
        // [ODBC] holds the driver manager's own options, not a data source.
        if (!FileExists(path) || EqualsIgnoringAsciiCase(name, "ODBC")) {
            continue;
        }
        ReadTarget target(scope, path);
        Result<std::vector<std::string>> sections = ListNames(nullptr, target.file(), path);
        if (!sections) {
            continue;
        }
        if (const auto found = FindSection(*sections, name); found != sections->end()) {
            return ReadSection(*found, target, path);
        }
    }
    return Error{"Источник данных " + Quoted(name) + " не найден"};
}

Status TestDataSource(const DataSourceDefinition& definition, std::string_view user,
                      std::string_view password) {
    const std::string failed =
        "Не удалось подключиться к источнику данных " + Quoted(definition.name);
    if (Trimmed(definition.driver, kWhiteSpace).empty()) {
        return Error{failed + ":\nне задан драйвер"};
    }
    EnvironmentHandle env;
    ConnectionHandle connection;
    if (!AllocateOdbc3Environment(env) || connection.allocate(env.get()) == SQL_ERROR) {
        return Error{failed};
    }
    SetLoginTimeouts(connection.get());
    if (Succeeded(DriverConnect(connection.get(), definition, user, password))) {
        SQLDisconnect(connection.get());
        return {};
    }
    std::string message = FirstDiagnosticMessage(SQL_HANDLE_DBC, connection.get());
    MaskPassword(message, password);
    message = DriverTextToUtf8(message, kDiagnosticBufferSize);
    MaskPassword(message, password);
    return Error{message.empty() ? failed : failed + ":\n" + message};
}

}  // namespace zaq::db
