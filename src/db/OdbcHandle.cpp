/*
 * Prepares ODBC 3 environments and turns the diagnostic records of a handle into a message or a
 * yes-or-no answer. The readers see only what the latest call on that handle left behind, so they
 * have to run before another ODBC call on it replaces the records.
 */
#include "db/OdbcHandle.h"

#include <cstring>
#include <string_view>

namespace zaq::db {

bool AllocateOdbc3Environment(EnvironmentHandle& env) {
    // The version must be declared before a connection can be allocated on the environment. If
    // that step is refused, env still owns the handle and frees it later.
    return env.allocate(SQL_NULL_HANDLE) != SQL_ERROR &&
           SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION,
                         reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER) != SQL_ERROR;
}

std::string FirstDiagnosticMessage(SQLSMALLINT handleType, SQLHANDLE handle) {
    if (handle == SQL_NULL_HANDLE) {
        return {};
    }
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLGetDiagRec(handleType, handle, 1, nullptr, nullptr, message, sizeof message, &length);
    if (!Succeeded(rc)) {
        return {};
    }
    // Measured within the buffer: a driver that fills it leaves no NUL to stop at.
    const auto* text = reinterpret_cast<const char*>(message);
    return std::string(text, strnlen(text, sizeof message - 1));
}

bool ConnectionLost(SQLSMALLINT handleType, SQLHANDLE handle) {
    if (handle == SQL_NULL_HANDLE) {
        return false;
    }
    // Goes through the records from 1 until the driver manager has no more, because the telling
    // state need not be in the first one.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        // Only the state is used. A message cut to fit these 8 bytes yields SQL_SUCCESS_WITH_INFO,
        // which still counts as success.
        SQLCHAR message[8] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, nullptr, message,
                                     sizeof message, &length);
        if (!Succeeded(rc)) {
            return false;
        }
        const std::string_view code(reinterpret_cast<const char*>(state), 5);
        // 08: the connection failed or was closed; HYT: the driver's own timeouts.
        if (code.substr(0, 2) == "08" || code == "HYT00" || code == "HYT01") {
            return true;
        }
    }
}

bool LockTimedOut(SQLSMALLINT handleType, SQLHANDLE handle) {
    if (handle == SQL_NULL_HANDLE) {
        return false;
    }
    constexpr SQLINTEGER kMysqlLockWaitTimeout = 1205;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[8] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, message,
                                     sizeof message, &length);
        if (!Succeeded(rc)) {
            return false;
        }
        const std::string_view code(reinterpret_cast<const char*>(state), 5);
        // Native numbers are each driver's own, so 1205 counts only beside an HY state: HY000 with
        // 1205 is a lock timeout, 08S01 with 1205 is not.
        if (code == "55P03" || (native == kMysqlLockWaitTimeout && code.substr(0, 2) == "HY")) {
            return true;
        }
    }
}

}  // namespace zaq::db
