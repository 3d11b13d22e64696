#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <utility>

namespace zaq::db {

// Owns one ODBC handle of the given type and frees it on destruction.
template <SQLSMALLINT HandleType>
class OdbcHandle {
public:
    OdbcHandle() = default;
    ~OdbcHandle() { reset(); }
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    OdbcHandle(OdbcHandle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, SQLHANDLE{})) {}
    OdbcHandle& operator=(OdbcHandle&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, SQLHANDLE{});
        }
        return *this;
    }

    // Allocates on the given input handle (SQL_NULL_HANDLE for an environment). Returns the
    // driver manager's result; the handle is kept unless that result is SQL_ERROR.
    SQLRETURN allocate(SQLHANDLE input) {
        reset();
        SQLRETURN rc = SQLAllocHandle(HandleType, input, &m_handle);
        if (rc == SQL_ERROR) {
            m_handle = SQL_NULL_HANDLE;
        }
        return rc;
    }

    void reset() {
        if (m_handle != SQL_NULL_HANDLE) {
            SQLFreeHandle(HandleType, m_handle);
            m_handle = SQL_NULL_HANDLE;
        }
    }

    SQLHANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }

private:
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

using EnvironmentHandle = OdbcHandle<SQL_HANDLE_ENV>;
using ConnectionHandle = OdbcHandle<SQL_HANDLE_DBC>;
using StatementHandle = OdbcHandle<SQL_HANDLE_STMT>;

inline bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Allocates env and declares it an ODBC 3 environment; false when either step is refused.
bool AllocateOdbc3Environment(EnvironmentHandle& env);

// The message text of diagnostic record 1 of a handle, as the driver wrote it (UTF-8 from
// the Unicode drivers, the driver's own code page otherwise); empty when there is none.
std::string FirstDiagnosticMessage(SQLSMALLINT handleType, SQLHANDLE handle);

// A diagnostic of the handle says the connection is gone or timed out (SQLSTATE 08xxx,
// HYT00, HYT01): nothing later on it can succeed.
bool ConnectionLost(SQLSMALLINT handleType, SQLHANDLE handle);

// A diagnostic of the handle says the statement gave up waiting for a lock that another
// session holds (PostgreSQL's 55P03, MySQL's and MariaDB's error 1205); the connection is fine.
bool LockTimedOut(SQLSMALLINT handleType, SQLHANDLE handle);

}  // namespace zaq::db
