#include "dbcheck/ColumnCheck.h"

#include <sqlext.h>

#include <string>

#include "db/OdbcHandle.h"
#include "dbcheck/AppendLog.h"
#include "dbcheck/AsciiCase.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/DatabaseType.h"
#include "dbcheck/Format.h"
#include "dbcheck/StatementForms.h"
#include "dbcheck/TypeEquivalence.h"

namespace zaq::dbcheck {
namespace {

constexpr std::size_t kNameBufferSize = 129;

std::string TextColumn(SQLHSTMT statement, SQLUSMALLINT number) {
    SQLCHAR buffer[kNameBufferSize] = {};
    SQLLEN indicator = 0;
    if (!db::Succeeded(
            SQLGetData(statement, number, SQL_C_CHAR, buffer, sizeof buffer, &indicator)) ||
        indicator == SQL_NULL_DATA) {
        return {};
    }
    return reinterpret_cast<const char*>(buffer);
}

template <typename T>
std::optional<T> NumberColumn(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType) {
    T value{};
    SQLLEN indicator = 0;
    if (!db::Succeeded(SQLGetData(statement, number, cType, &value, 0, &indicator)) ||
        indicator == SQL_NULL_DATA) {
        return std::nullopt;
    }
    return value;
}

constexpr char kAddedLine[] = "Column %s has been added to table %s.\r\nType: %s";
constexpr char kChangedLine[] = "Type of column %s (table %s) has been changed to %s";

}  // namespace

int CheckColumn(std::string_view table, std::string_view column, std::string_view wantedType,
                CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return 0;
    }
    std::string tableName(table);
    std::string columnName(column);
    run.CountCatalogueCall();
    SQLRETURN rc = SQLColumns(statement.get(), nullptr, 0, nullptr, 0,
                              reinterpret_cast<SQLCHAR*>(tableName.data()), SQL_NTS,
                              reinterpret_cast<SQLCHAR*>(columnName.data()), SQL_NTS);
    int state = -1;
    if (rc == SQL_ERROR) {
        run.CountRefusal();
    } else {
        // The names are search patterns ("_" matches any character): take only the row that
        // is the entry's own column of the entry's own table.
        while (db::Succeeded(SQLFetch(statement.get()))) {
            if (!EqualsIgnoringCase(TextColumn(statement.get(), 3), table) ||
                !EqualsIgnoringCase(TextColumn(statement.get(), 4), column)) {
                continue;
            }
            ReportedType present;
            present.dataType =
                NumberColumn<SQLSMALLINT>(statement.get(), 5, SQL_C_SSHORT).value_or(0);
            present.typeName = TextColumn(statement.get(), 6);
            if (auto size = NumberColumn<SQLINTEGER>(statement.get(), 7, SQL_C_SLONG)) {
                present.columnSize = *size;
            }
            present.decimalDigits = NumberColumn<SQLSMALLINT>(statement.get(), 9, SQL_C_SSHORT);
            state = SameColumnType(CurrentDatabaseType(), present, wantedType) ? 1 : 0;
            break;
        }
    }
    SQLCloseCursor(statement.get());
    return state;
}

void EnsureColumn(std::string_view table, std::string_view column, std::string_view wantedType,
                  CheckRun& run) {
    int state = CheckColumn(table, column, wantedType, run);
    if (state == 1) {
        return;
    }
    bool missing = state == -1;
    std::string line = missing ? Format(kAddedLine, {column, table, wantedType})
                               : Format(kChangedLine, {column, table, wantedType});
    std::string sql =
        AlterColumnStatement(CurrentDatabaseType(), missing, table, column, wantedType);

    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return;
    }
    if (run.Execute(statement.get(), sql) == CheckRun::Outcome::Executed) {
        AppendLog(line + "\r\n");
    }
}

}  // namespace zaq::dbcheck
