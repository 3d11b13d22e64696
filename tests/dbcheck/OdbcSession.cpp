/*
 * Opens one ODBC connection, runs statements and scripts on it and returns query results as text.
 * Exec and Query each take a fresh statement handle from that connection, and ExecScript feeds
 * Exec one statement at a time. Refusals come back as values for a test to compare: the
 * constructor leaves its message in error(), Exec returns it, and Query puts it in a lone cell.
 */
#include "OdbcSession.h"

#include <sstream>

namespace zaq::dbcheck::test {

OdbcSession::OdbcSession(const std::string& dsn, const std::string& user,
                         const std::string& password) {
    m_environment.allocate(SQL_NULL_HANDLE);
    // ODBC wants the version set before a connection handle is allocated from the environment; the
    // other way round the allocation fails.
    SQLSetEnvAttr(m_environment.get(), SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    m_connection.allocate(m_environment.get());
    // SQLConnect takes pointers to non-const characters, hence the copies.
    std::string d = dsn, u = user, p = password;
    SQLRETURN rc = SQLConnect(m_connection.get(), reinterpret_cast<SQLCHAR*>(d.data()), SQL_NTS,
                              reinterpret_cast<SQLCHAR*>(u.data()), SQL_NTS,
                              reinterpret_cast<SQLCHAR*>(p.data()), SQL_NTS);
    if (!db::Succeeded(rc)) {
        m_error = "cannot connect to " + dsn + ": " +
                  db::FirstDiagnosticMessage(SQL_HANDLE_DBC, m_connection.get());
    }
}

std::optional<std::string> OdbcSession::Exec(const std::string& sql) {
    db::StatementHandle statement;
    statement.allocate(m_connection.get());
    std::string text = sql;
    SQLRETURN rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // An ODBC 3 driver answers SQL_NO_DATA to an update or delete that touched no row, which is no
    // refusal.
    if (db::Succeeded(rc) || rc == SQL_NO_DATA) {
        return std::nullopt;
    }
    return sql + ": " + db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get());
}

std::optional<std::string> OdbcSession::ExecScript(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    std::string statement;
    while (std::getline(lines, line)) {
        // Only a line with "--" in its first column is skipped.
        if (line.rfind("--", 0) == 0) {
            continue;
        }
        statement += line;
        // The empty test guards back() when a script opens with a blank line. The ";" is taken off
        // before the statement is sent.
        if (!statement.empty() && statement.back() == ';') {
            statement.pop_back();
            if (auto refused = Exec(statement)) {
                return refused;
            }
            statement.clear();
        } else {
            // Keeps the last word of one line apart from the first of the next.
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
    if (!db::Succeeded(
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        // One row of one cell: readers that expect two or three cells notice the wrong size and
        // can print the message.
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
            // Asking for SQL_C_CHAR makes the driver convert numbers, so a count of 2 arrives as
            // "2". ODBC numbers columns from 1.
            SQLGetData(statement.get(), c, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            row.emplace_back(indicator == SQL_NULL_DATA ? "" : buffer);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace zaq::dbcheck::test
