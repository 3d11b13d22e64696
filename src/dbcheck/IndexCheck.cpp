#include "dbcheck/IndexCheck.h"

#include <sqlext.h>

#include <algorithm>
#include <vector>

#include "db/DriverText.h"
#include "db/OdbcHandle.h"
#include "dbcheck/AppendLog.h"
#include "dbcheck/AsciiCase.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/DatabaseType.h"
#include "dbcheck/Format.h"
#include "dbcheck/StatementForms.h"

namespace zaq::dbcheck {
namespace {

constexpr char kChecking[] = "Checking index %s (table: %s)\r\n";
constexpr char kFound[] = "Index %s (table: %s) has been found\r\n";
constexpr char kNotFound[] = "Index %s (table: %s) hasn't been found\r\n";
constexpr char kDropping[] = "Trying to drop index %s (table: %s)\r\n";
constexpr char kDropped[] = "Index %s (table: %s) has been dropped\r\n";
constexpr char kNotDropped[] = "Couldn't drop index %s (table: %s)\r\n";
constexpr char kCreating[] = "Trying to create index %s (table: %s)\r\n";
constexpr char kCreated[] = "Index %s (table: %s) has been created\r\n";
constexpr char kNotCreated[] = "Index %s (table: %s) hasn't been created\r\n";

// Names arrive in buffers of 64 bytes, as ZAQ reads them; longer ones are cut.
constexpr std::size_t kNameBufferSize = 64;

struct TextField {
    SQLCHAR text[kNameBufferSize] = {};
    SQLLEN indicator = SQL_NULL_DATA;

    bool IsNull() const { return indicator == SQL_NULL_DATA; }
    std::string_view View() const { return reinterpret_cast<const char*>(text); }
};

// The four columns of an SQLStatistics row the check reads.
struct IndexRow {
    TextField schema;  // 2 TABLE_SCHEM
    SQLINTEGER nonUnique = 0;
    SQLLEN nonUniqueIndicator = SQL_NULL_DATA;  // 4 NON_UNIQUE
    TextField index;                            // 6 INDEX_NAME
    TextField column;                           // 9 COLUMN_NAME

    void Bind(SQLHSTMT statement) {
        SQLBindCol(statement, 2, SQL_C_CHAR, schema.text, sizeof schema.text, &schema.indicator);
        SQLBindCol(statement, 4, SQL_C_SLONG, &nonUnique, 0, &nonUniqueIndicator);
        SQLBindCol(statement, 6, SQL_C_CHAR, index.text, sizeof index.text, &index.indicator);
        SQLBindCol(statement, 9, SQL_C_CHAR, column.text, sizeof column.text, &column.indicator);
    }

    // Before each fetch, so that nothing of the previous row survives. The buffers stay
    // where they are, and so does the binding.
    void Clear() { *this = IndexRow{}; }

    bool Unique() const { return nonUniqueIndicator != SQL_NULL_DATA && nonUnique == 0; }
};

// Runs SQLStatistics on the table; false (after the statement error box) when the driver
// cannot list the table's indexes.
bool ListIndexes(SQLHSTMT statement, std::string_view table, CheckRun& run) {
    std::string name(table);
    run.CountCatalogueCall();
    SQLRETURN rc =
        SQLStatistics(statement, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()),
                      SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
    if (!db::Succeeded(rc)) {
        run.Refused(statement);
        return false;
    }
    return true;
}

// Lists the table's indexes and hands every row to onRow, keeping in schema the last schema
// name a row carried. False when no statement could be had or the driver refused the list.
// Some drivers serve one open result per connection: the cursor and its statement are gone
// before this returns, so the caller may drop and create.
template <typename OnRow>
bool ReadIndexRows(std::string_view table, std::string& schema, CheckRun& run, OnRow onRow) {
    db::StatementHandle statement;
    if (!run.Allocate(statement) || !ListIndexes(statement.get(), table, run)) {
        return false;
    }
    IndexRow row;
    row.Bind(statement.get());
    for (;;) {
        row.Clear();
        if (!db::Succeeded(SQLFetch(statement.get()))) {
            break;
        }
        if (!row.schema.IsNull()) {
            schema = row.schema.View();
        }
        onRow(row);
    }
    SQLCloseCursor(statement.get());
    return true;
}

// Executes the statement on a handle of its own and reports what became of it; a dry run
// lists it instead.
void ExecuteReported(const std::string& sql, const char* done, const char* failed,
                     std::string_view index, std::string_view table, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return;
    }
    switch (run.Execute(statement.get(), sql)) {
        case CheckRun::Outcome::Executed:
            AppendLog(Format(done, {index, table}));
            break;
        case CheckRun::Outcome::Refused:
            AppendLog(Format(failed, {index, table}));
            break;
        case CheckRun::Outcome::Listed:
            break;
    }
}

bool Contains(std::span<const std::string_view> names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view known) { return EqualsIgnoringCase(known, name); });
}

std::string ForReport(std::string_view name) {
    return db::DriverTextToUtf8(name, kNameBufferSize);
}

}  // namespace

void DropStrayIndexes(std::string_view table, std::span<const std::string_view> knownNames,
                      CheckRun& run) {
    std::string schema;
    // Every stray index, however many the table carries.
    std::vector<std::string> stray;
    const bool listed = ReadIndexRows(table, schema, run, [&](const IndexRow& row) {
        if (row.index.IsNull()) {
            return;
        }
        std::string_view name = row.index.View();
        bool collected = std::any_of(stray.begin(), stray.end(), [&](const std::string& s) {
            return EqualsIgnoringCase(s, name);
        });
        if (Contains(knownNames, name) || collected || row.Unique() ||
            EqualsIgnoringCase(name, "primary")) {
            return;
        }
        stray.emplace_back(name);
    });
    if (!listed) {
        return;
    }
    for (const std::string& name : stray) {
        if (!name.empty() && name.front() != '{') {
            DropIndex(table, name, schema, run);
        }
    }
}

bool CheckIndex(std::string_view table, std::string_view index, std::string& schema,
                std::span<const std::string_view> columns, CheckRun& run) {
    AppendLog(Format(kChecking, {index, table}));
    std::vector<std::string_view> remaining(columns.begin(), columns.end());

    bool seen = false;
    bool differs = false;
    bool unique = false;
    const bool listed = ReadIndexRows(table, schema, run, [&](const IndexRow& row) {
        if (row.index.IsNull() || !EqualsIgnoringCase(row.index.View(), index)) {
            return;
        }
        seen = true;
        unique = row.Unique();
        auto at = row.column.IsNull()
                      ? remaining.end()
                      : std::find_if(remaining.begin(), remaining.end(), [&](std::string_view c) {
                            return EqualsIgnoringCase(c, row.column.View());
                        });
        if (at == remaining.end()) {
            differs = true;
        } else {
            remaining.erase(at);
        }
    });
    if (!listed) {
        return false;
    }

    if (!seen) {
        AppendLog(Format(kNotFound, {index, table}));
        return false;
    }
    if ((remaining.empty() && !differs) || unique) {
        // A unique index with other columns may carry a constraint: it stays as it is.
        AppendLog(Format(kFound, {index, table}));
        return true;
    }
    DropIndex(table, index, schema, run);
    AppendLog(Format(kNotFound, {index, table}));
    return false;
}

void DropIndex(std::string_view table, std::string_view index, std::string_view schema,
               CheckRun& run) {
    const std::string shown = ForReport(index);
    AppendLog(Format(kDropping, {shown, table}));
    ExecuteReported(
        DropIndexStatement(CurrentDatabaseType(), table, run.Quote(index), run.Quote(schema)),
        kDropped, kNotDropped, shown, table, run);
}

void CreateIndex(std::string_view table, std::string_view index, std::string_view schema,
                 std::span<const std::string_view> columns, CheckRun& run) {
    AppendLog(Format(kCreating, {index, table}));
    ExecuteReported(CreateIndexStatement(CurrentDatabaseType(), table, run.Quote(index),
                                         run.Quote(schema), columns),
                    kCreated, kNotCreated, index, table, run);
}

}  // namespace zaq::dbcheck
