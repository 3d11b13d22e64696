#include "db/OdbcHandle.h"

namespace zaq::db {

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
    return std::string(reinterpret_cast<const char*>(message));
}

}  // namespace zaq::db
