#include "dbcheck/ColumnCheck.h"

#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

#include "db/OdbcHandle.h"
#include "dbcheck/AppendLog.h"
#include "dbcheck/CatalogueRows.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/DatabaseType.h"
#include "dbcheck/Format.h"
#include "dbcheck/KeptAttributes.h"
#include "dbcheck/StatementForms.h"
#include "dbcheck/TypeEquivalence.h"
#include "dbcheck/ValueLoss.h"
#include "platform/AsciiCase.h"

namespace zaq::dbcheck {
namespace {

constexpr char kAddedLine[] = "Column %s has been added to table %s.\r\nType: %s";
constexpr char kChangedLine[] = "Type of column %s (table %s) has been changed to %s";
constexpr char kWithheldLine[] = "Type of column %s (table %s) hasn't been changed to %s: %s\r\n";
constexpr char kNotAddedLine[] = "Column %s hasn't been added to table %s: %s\r\n";

struct Present {
    int state = 0;
    bool handle = false;
    ReportedType type;
};

Present Inspect(std::string_view table, std::string_view column, std::string_view wantedType,
                CheckRun& run) {
    Present present;
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return present;
    }
    statement.reset();
    present.handle = true;
    present.state = -1;
    auto rows = run.Tables().Columns(table, run);
    if (!rows) {
        run.CountRefusal();
        return present;
    }
    // A table name is a search pattern ("_" matches any character): take only the row that
    // is the entry's own column of the entry's own table.
    for (const ColumnRow& row : *rows) {
        if (row.table.whole && row.column.whole && EqualsIgnoringAsciiCase(row.table.text, table) &&
            EqualsIgnoringAsciiCase(row.column.text, column)) {
            present.type = row.type;
            present.state = SameColumnType(run.Type(), row.type, wantedType) ? 1 : 0;
            break;
        }
    }
    return present;
}

// The number of rows the condition holds for; nullopt when the count was refused (after the
// statement error box) or no statement could be had.
std::optional<long long> CountRows(const std::string& sql, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    std::string text = sql;
    if (!db::Succeeded(
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        run.ShowFailure(statement.get(), sql);
        return std::nullopt;
    }
    std::optional<long long> count;
    if (db::Succeeded(SQLFetch(statement.get()))) {
        count = NumberColumn<SQLBIGINT>(statement.get(), 1, SQL_C_SBIGINT);
    }
    SQLCloseCursor(statement.get());
    return count;
}

std::string RowsReason(long long rows) {
    if (rows == 1) {
        return "1 row holds a value that would be changed or lost";
    }
    return std::to_string(rows) + " rows hold values that would be changed or lost";
}

}  // namespace

int CheckColumn(std::string_view table, std::string_view column, std::string_view wantedType,
                CheckRun& run) {
    return Inspect(table, column, wantedType, run).state;
}

void EnsureColumn(std::string_view table, std::string_view column, std::string_view wantedType,
                  CheckRun& run) {
    const Present present = Inspect(table, column, wantedType, run);
    if (present.state == 1 || !present.handle) {
        return;
    }
    const DatabaseType type = run.Type();
    const bool missing = present.state == -1;
    std::string line = missing ? Format(kAddedLine, {column, table, wantedType})
                               : Format(kChangedLine, {column, table, wantedType});
    std::string attributes;
    std::string sql = AlterColumnStatement(type, missing, table, column, wantedType);

    // A type change is run only when every stored value survives it as it is.
    auto withhold = [&](const std::string& reason) {
        run.Withhold(reason, sql, Format(kWithheldLine, {column, table, wantedType, reason}));
    };
    if (!missing && type == DatabaseType::MySql) {
        auto kept = ReadKeptAttributes(table, column, wantedType, run);
        if (!kept) {
            withhold("its attributes couldn't be read");
            return;
        }
        sql = AlterColumnStatement(type, missing, table, column, wantedType, *kept);
    }
    if (!missing) {
        if (auto condition =
                ChangedValueCondition(type, present.type.dataType, column, wantedType)) {
            auto rows = CountRows(ChangedValueCount(table, column, *condition), run);
            if (!rows) {
                withhold("its values couldn't be checked");
                return;
            }
            if (*rows > 0) {
                withhold(RowsReason(*rows));
                return;
            }
        }
    }

    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return;
    }
    switch (run.Execute(statement.get(), sql, table)) {
        case CheckRun::Outcome::Executed:
            AppendLog(line + "\r\n");
            break;
        case CheckRun::Outcome::Busy:
            AppendLog(missing ? Format(kNotAddedLine, {column, table, kTableInUse})
                              : Format(kWithheldLine, {column, table, wantedType, kTableInUse}));
            break;
        case CheckRun::Outcome::Refused:
        case CheckRun::Outcome::Listed:
            break;
    }
}

}  // namespace zaq::dbcheck
