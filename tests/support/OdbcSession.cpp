/*
 * Runs SQL over ODBC for tests. Each constructor sets up an environment and a connection handle
 * and tries to connect, keeping a failed attempt as text in m_error. That text doubles as the
 * connection state, since connected() only asks whether it is empty. Scripts are cut into
 * statements that go through Exec to ExecOn, which uses a new statement handle for each call.
 * Refusals come back as return values.
 */
#include "support/OdbcSession.h"

#include <sstream>

namespace zaq::test {
namespace {

// ODBC takes text through non-const pointers, so callers pass a local copy of their const string;
// its closing NUL is what SQL_NTS relies on.
SQLCHAR* Text(std::string& text) {
    return reinterpret_cast<SQLCHAR*>(text.data());
}

}  // namespace

OdbcSession::OdbcSession(const std::string& connectionString) {
    m_environment.allocate(SQL_NULL_HANDLE);
    // The version must be set before a connection handle is allocated from the environment; the
    // driver manager refuses the allocation otherwise.
    SQLSetEnvAttr(m_environment.get(), SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    m_connection.allocate(m_environment.get());
    std::string text = connectionString;
    SQLRETURN rc = SQLDriverConnect(m_connection.get(), nullptr, Text(text), SQL_NTS, nullptr, 0,
                                    nullptr, SQL_DRIVER_NOPROMPT);
    if (!db::Succeeded(rc)) {
        m_error =
            "cannot connect: " + db::FirstDiagnosticMessage(SQL_HANDLE_DBC, m_connection.get());
    }
}

OdbcSession::OdbcSession(const std::string& dsn, const std::string& user,
                         const std::string& password) {
    m_environment.allocate(SQL_NULL_HANDLE);
    SQLSetEnvAttr(m_environment.get(), SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    m_connection.allocate(m_environment.get());
    std::string d = dsn, u = user, p = password;
    SQLRETURN rc =
        SQLConnect(m_connection.get(), Text(d), SQL_NTS, Text(u), SQL_NTS, Text(p), SQL_NTS);
    if (!db::Succeeded(rc)) {
        m_error = "cannot connect to " + dsn + ": " +
                  db::FirstDiagnosticMessage(SQL_HANDLE_DBC, m_connection.get());
    }
}

OdbcSession::~OdbcSession() {
    // ODBC does not free a connection handle that is still connected, so this has to come before
    // the members are destroyed.
    if (connected()) {
        SQLDisconnect(m_connection.get());
    }
}

std::optional<std::string> OdbcSession::Exec(const std::string& sql) {
    if (!connected()) {
        return sql + ": " + m_error;
    }
    return ExecOn(m_connection.get(), sql);
}

// Joins lines until one ends in ";": the lines "SELECT 1" and "+ 2;" reach Exec as one statement
// without the ";". A ";" inside a line does not split, and "--" counts only at the very start of a
// line. Statements before a refused one have already run.
std::optional<std::string> OdbcSession::ExecScript(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    std::string statement;
    while (std::getline(lines, line)) {
        if (line.rfind("--", 0) == 0) {
            continue;
        }
        statement += line;
        if (!statement.empty() && statement.back() == ';') {
            statement.pop_back();
            if (auto refused = Exec(statement)) {
                return refused;
            }
            statement.clear();
        } else {
            statement += "\n";
        }
    }
    return std::nullopt;
}

std::vector<std::vector<std::string>> OdbcSession::Query(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    db::StatementHandle statement;
    statement.allocate(m_connection.get());
    std::string text = sql;
    if (!db::Succeeded(SQLExecDirect(statement.get(), Text(text), SQL_NTS))) {
        // A failed query yields one row with one text, so a test that compares rows shows the
        // driver's message instead of an empty result.
        rows.push_back({"QUERY FAILED: " + sql + ": " +
                        db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get())});
        return rows;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement.get(), &columns);
    while (db::Succeeded(SQLFetch(statement.get()))) {
        std::vector<std::string> row;
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            char buffer[512] = {};
            SQLLEN indicator = 0;
            SQLGetData(statement.get(), c, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            row.emplace_back(indicator == SQL_NULL_DATA ? "" : buffer);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

long OdbcSession::QueryNumber(const std::string& sql) {
    db::StatementHandle statement;
    // A missing connection, a refused query and an empty result all give -1, so a caller cannot
    // tell them from a stored -1.
    if (!connected() || statement.allocate(m_connection.get()) == SQL_ERROR) {
        return -1;
    }
    std::string text = sql;
    SQLINTEGER value = -1;
    SQLLEN indicator = 0;
    if (!db::Succeeded(SQLExecDirect(statement.get(), Text(text), SQL_NTS)) ||
        !db::Succeeded(SQLFetch(statement.get())) ||
        !db::Succeeded(SQLGetData(statement.get(), 1, SQL_C_SLONG, &value, 0, &indicator))) {
        return -1;
    }
    return value;
}

std::optional<std::string> ExecOn(SQLHDBC connection, const std::string& sql) {
    db::StatementHandle statement;
    // Without a statement handle there is nothing to ask for the reason, so it is read from the
    // connection.
    if (statement.allocate(connection) == SQL_ERROR) {
        return "no statement handle for " + sql + ": " +
               db::FirstDiagnosticMessage(SQL_HANDLE_DBC, connection);
    }
    std::string text = sql;
    SQLRETURN rc = SQLExecDirect(statement.get(), Text(text), SQL_NTS);
    // SQL_NO_DATA: a statement that touched no rows.
    if (db::Succeeded(rc) || rc == SQL_NO_DATA) {
        return std::nullopt;
    }
    return sql + ": " + db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get());
}

}  // namespace zaq::test
