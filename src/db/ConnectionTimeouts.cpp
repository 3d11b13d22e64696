/*
 * Hands one shared set of limits to ODBC drivers, as handle attributes and as connection-string
 * keywords. The attribute setters ignore the driver's answer, so a refusal does not stop the
 * connection. Keywords are built only when the driver's name or library points to MariaDB, and
 * they have to be in the string before the connect. The limits are read at each call, so a change
 * does not reach handles already set up.
 */
#include "db/ConnectionTimeouts.h"

#include <odbcinst.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/AsciiCase.h"

namespace zaq::db {
namespace {

// The driver's library as odbcinst.ini names it, or the Driver entry itself when that is a
// path already.
std::string DriverLibrary(const std::string& driver) {
    if (driver.empty() || driver.front() == '/') {
        return driver;
    }
    char library[1024] = {};
    // Zero is a missing entry, a negative result a failed read; either way the driver is then
    // judged by its name alone.
    if (SQLGetPrivateProfileString(driver.c_str(), "Driver", "", library, sizeof library,
                                   "ODBCINST.INI") <= 0) {
        return {};
    }
    // The length is bounded by the buffer, in case a full one has no NUL.
    return std::string(library, strnlen(library, sizeof library));
}

// A driver named "zaq" still matches when its library is libmaodbc.so. The line break keeps a
// match from running from the end of one name into the start of the other.
bool IsMariadbDriver(const DataSourceDefinition& definition) {
    const std::string names =
        FoldedAscii(definition.driver) + "\n" + FoldedAscii(DriverLibrary(definition.driver));
    return names.find("maodbc") != std::string::npos || names.find("mariadb") != std::string::npos;
}

// An entry with an empty value counts too.
bool Defines(const DataSourceDefinition& definition, std::string_view key) {
    return std::any_of(
        definition.attributes.begin(), definition.attributes.end(),
        [&](const DataSourceAttribute& a) { return EqualsIgnoringAsciiCase(a.key, key); });
}

ConnectionLimits g_limits;

}  // namespace

// The reference is to the shared object itself, so a holder sees later changes.
const ConnectionLimits& CurrentConnectionLimits() {
    return g_limits;
}

void SetConnectionLimitsForTests(const ConnectionLimits& limits) {
    g_limits = limits;
}

// ODBC takes integer attributes by value in the pointer argument, hence the casts here and below.
void SetLoginTimeouts(SQLHDBC connection) {
    SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(g_limits.loginSeconds), SQL_IS_UINTEGER);
    SQLSetConnectAttr(connection, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(g_limits.replySeconds), SQL_IS_UINTEGER);
}

void SetDefaultQueryTimeout(SQLHDBC connection) {
    SQLSetConnectAttr(connection, SQL_ATTR_QUERY_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(g_limits.replySeconds), SQL_IS_UINTEGER);
}

void SetStatementQueryTimeout(SQLHSTMT statement) {
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(g_limits.replySeconds), SQL_IS_UINTEGER);
}

// With limits of 8 and 12, a source that sets conn_timeout itself gets only WRITE_TIMEOUT=12; one
// that sets neither also gets CONN_TIMEOUT=8. Skipping its own keys keeps a key from standing
// twice in the string.
std::vector<DataSourceAttribute> TimeoutKeywords(const DataSourceDefinition& definition) {
    std::vector<DataSourceAttribute> keywords;
    if (!IsMariadbDriver(definition)) {
        return keywords;
    }
    const std::string login = std::to_string(g_limits.loginSeconds);
    const std::string reply = std::to_string(g_limits.replySeconds);
    // No READ_TIMEOUT: it would hold for every statement of the connection, a change of a
    // large table too. The silent-server watch stands in for it.
    for (const auto& [key, value] :
         {std::pair{"CONN_TIMEOUT", login}, std::pair{"WRITE_TIMEOUT", reply}}) {
        if (!Defines(definition, key)) {
            keywords.push_back({key, value});
        }
    }
    return keywords;
}

}  // namespace zaq::db
