#include "db/OdbcHandle.h"

namespace zaq::db {

bool AllocateOdbc3Environment(EnvironmentHandle& env) {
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
    return std::string(reinterpret_cast<const char*>(message));
}

}  // namespace zaq::db
