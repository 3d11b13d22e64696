/*
 * Opens a separate ODBC connection for a test to run statements and read single numbers. A failure
 * is reported to gtest and also returned, so the test goes on and can decide for itself. After a
 * failed connect the object still exists, but its calls return false or -1 without touching the
 * driver.
 */
#include "OdbcSession.h"

#include <gtest/gtest.h>

namespace zaq::test {

OdbcSession::OdbcSession(const std::string& connectionString) {
    m_env.allocate(SQL_NULL_HANDLE);
    // ODBC wants the version declared before a connection handle is allocated from the
    // environment.
    SQLSetEnvAttr(m_env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  SQL_IS_INTEGER);
    m_dbc.allocate(m_env.get());
    // The ODBC call takes a non-const pointer, so it gets a copy.
    std::string text = connectionString;
    SQLRETURN rc = SQLDriverConnect(m_dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                    SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    m_connected = db::Succeeded(rc);
    EXPECT_TRUE(m_connected) << db::FirstDiagnosticMessage(SQL_HANDLE_DBC, m_dbc.get());
}

OdbcSession::~OdbcSession() {
    // A connection handle cannot be freed while connected, so this comes before the members are
    // destroyed.
    if (m_connected) {
        SQLDisconnect(m_dbc.get());
    }
}

bool OdbcSession::Execute(const std::string& sql) {
    return m_connected && ExecuteOn(m_dbc.get(), sql);
}

long OdbcSession::QueryNumber(const std::string& sql) {
    db::StatementHandle statement;
    if (!m_connected || statement.allocate(m_dbc.get()) == SQL_ERROR) {
        return -1;
    }
    std::string text = sql;
    SQLRETURN rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    EXPECT_TRUE(db::Succeeded(rc))
        << sql << ": " << db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get());
    SQLINTEGER value = -1;
    SQLLEN indicator = 0;
    // Each step needs the one before it: no fetch without a result, no value without a row.
    if (!db::Succeeded(rc) || !db::Succeeded(SQLFetch(statement.get())) ||
        !db::Succeeded(SQLGetData(statement.get(), 1, SQL_C_SLONG, &value, 0, &indicator))) {
        return -1;
    }
    return value;
}

bool ExecuteOn(SQLHDBC connection, const std::string& sql) {
    db::StatementHandle statement;
    if (statement.allocate(connection) == SQL_ERROR) {
        ADD_FAILURE() << "no statement handle for " << sql;
        return false;
    }
    std::string text = sql;
    SQLRETURN rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // SQL_NO_DATA: a statement that touched no rows.
    bool ok = db::Succeeded(rc) || rc == SQL_NO_DATA;
    EXPECT_TRUE(ok) << sql << ": " << db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get());
    return ok;
}

}  // namespace zaq::test
