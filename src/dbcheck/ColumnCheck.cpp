/*
 * Brings one column of a table to the wanted type: a missing column is added, one of another type
 * is altered, and a matching one is left alone. Inspect looks the column up in the run's table
 * answers, and EnsureColumn builds the statement and sends it through CheckRun::Execute. Before a
 * type change it gathers evidence that no stored value would suffer, and any doubt ends in a
 * withheld step with its reason. Adding a column skips that evidence, having no old values to
 * convert. Dry runs make the same reads and counts.
 */
#include "dbcheck/ColumnCheck.h"

#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

#include "db/OdbcHandle.h"
#include "dbcheck/AppendLog.h"
#include "dbcheck/CatalogueRows.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/CheckSteps.h"
#include "dbcheck/DatabaseType.h"
#include "dbcheck/Format.h"
#include "dbcheck/Identifier.h"
#include "dbcheck/KeptAttributes.h"
#include "dbcheck/StatementForms.h"
#include "dbcheck/TypeEquivalence.h"
#include "dbcheck/ValueLoss.h"

namespace zaq::dbcheck {
namespace {

// The first two lines have no final line break, which is appended when they are logged; the other
// two bring their own.
constexpr char kAddedLine[] = "Column %s has been added to table %s.\r\nType: %s";
constexpr char kChangedLine[] = "Type of column %s (table %s) has been changed to %s";
constexpr char kWithheldLine[] = "Type of column %s (table %s) hasn't been changed to %s: %s\r\n";
constexpr char kNotAddedLine[] = "Column %s hasn't been added to table %s: %s\r\n";

// state is 1 for a column of the wanted type, 0 for one of another type and -1 for one not found,
// which includes a failed read of the rows. Without a statement handle state stays 0, so handle
// must be looked at before 0 is taken for a type mismatch.
struct Present {
    int state = 0;
    bool handle = false;
    ReportedType type;
    std::optional<int> nullable;
};

Present Inspect(std::string_view table, std::string_view column, std::string_view wantedType,
                CheckRun& run) {
    Present present;
    db::StatementHandle statement;
    // The handle is only a probe: it shows that the connection can supply one before the table's
    // rows are asked for, and is released at once.
    if (!run.Allocate(statement)) {
        return present;
    }
    statement.reset();
    present.handle = true;
    present.state = -1;
    auto rows = run.Tables().Columns(table, run);
    if (!rows) {
        run.CountRefusal();
        ReportStep(ColumnStep(table, column, StepAction::ReadColumns,
                              "SQLColumns(" + std::string(table) + ")", StepOutcome::Refused));
        return present;
    }
    // The rows are the entry's own table's: take the column the statement will name.
    for (const ColumnRow& row : *rows) {
        // A name that was not read whole cannot be compared reliably, so its row is passed over.
        // The comparison follows the server's rules for unquoted names, as the ALTER statement
        // will.
        if (row.column.whole && UnquotedNames(run.Type(), column, row.column.text)) {
            present.type = row.type;
            present.nullable = row.nullable;
            present.state = SameColumnType(run.Type(), row.type, wantedType) ? 1 : 0;
            break;
        }
    }
    return present;
}

// The number of rows the condition holds for; nullopt when the count was refused (after the
// statement error box, or without one when another session holds the table), or no
// statement could be had.
std::optional<long long> CountRows(const std::string& sql, std::string_view table, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    std::string text = sql;
    if (!db::Succeeded(
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        // GaveUpOnLock also puts the table on the busy list. That is how the caller, which only
        // gets nullopt, can tell a locked table from a refused count.
        if (!run.GaveUpOnLock(statement.get(), table)) {
            run.ShowFailure(statement.get(), sql);
        }
        return std::nullopt;
    }
    std::optional<long long> count;
    // A failed fetch or a NULL leaves count empty, so it reads as unknown and not as zero rows.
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

// Returns 1, 0 or -1 as Inspect sets them; a missing statement handle also gives 0.
int CheckColumn(std::string_view table, std::string_view column, std::string_view wantedType,
                CheckRun& run) {
    return Inspect(table, column, wantedType, run).state;
}

void EnsureColumn(std::string_view table, std::string_view column, std::string_view wantedType,
                  CheckRun& run) {
    const Present present = Inspect(table, column, wantedType, run);
    // Without a handle nothing could be executed or counted, so the step ends without a report
    // line.
    if (present.state == 1 || !present.handle) {
        return;
    }
    const DatabaseType type = run.Type();
    const bool missing = present.state == -1;
    std::string line = missing ? Format(kAddedLine, {column, table, wantedType})
                               : Format(kChangedLine, {column, table, wantedType});
    // Built before the checks so that a withheld change has a statement to list.
    std::string sql = AlterColumnStatement(
        type, missing, table, column, wantedType,
        missing ? std::string_view{} : KeptNullability(type, present.nullable));

    // A type change is run only when every stored value survives it as it is.
    const StepAction action = missing ? StepAction::AddColumn : StepAction::ChangeColumnType;
    // Captures sql by reference: a step withheld after the MySQL branch has replaced the statement
    // lists the new one.
    auto withhold = [&](const std::string& reason) {
        run.Withhold(reason, sql, Format(kWithheldLine, {column, table, wantedType, reason}));
        ReportStep(ColumnStep(table, column, action, sql, StepOutcome::Withheld, reason));
    };
    // Types, columns and tables whose values a count cannot vouch for are not changed.
    std::string defaultLiteral;
    // A MySQL MODIFY restates the whole column definition, and attributes it leaves out are
    // dropped. The statement is therefore rebuilt with the ones read back from the table.
    if (!missing && type == DatabaseType::MySql) {
        auto kept = ReadKeptDefinition(table, column, wantedType, run);
        if (!kept) {
            withhold("its definition couldn't be read");
            return;
        }
        if (!kept->withheld.empty()) {
            withhold(kept->withheld);
            return;
        }
        sql = AlterColumnStatement(type, missing, table, column, wantedType, kept->attributes);
        defaultLiteral = kept->defaultLiteral;
    }
    if (!missing) {
        // Without a condition there is nothing to count, and both the PostgreSQL facts and the
        // count are skipped.
        if (auto condition = ChangedValueCondition(type, present.type.dataType, column, wantedType,
                                                   present.type.columnSize)) {
            // A count proves nothing of rows it cannot see or values it cannot read.
            if (type == DatabaseType::Postgres) {
                auto facts = ReadPostgresColumnFacts(table, column, run);
                if (!facts) {
                    withhold("its definition couldn't be read");
                    return;
                }
                if (std::string reason = UnprovableReason(*facts); !reason.empty()) {
                    withhold(reason);
                    return;
                }
            }
            // Counting the rows of a table that another session holds would wait for it.
            if (run.InUse(table)) {
                withhold(kTableInUse);
                return;
            }
            auto rows = CountRows(ChangedValueCount(table, column, *condition), table, run);
            if (!rows) {
                // The count itself may have just marked the table busy, so InUse is asked again to
                // pick the true reason.
                withhold(run.InUse(table) ? kTableInUse : "its values couldn't be checked");
                return;
            }
            if (*rows > 0) {
                withhold(RowsReason(*rows));
                return;
            }
        }
        // The MODIFY repeats the DEFAULT, which the new type converts as it would a value:
        // a DEFAULT '1.5' becomes 2 for an INT.
        if (!defaultLiteral.empty()) {
            // The literal becomes the single row of a derived table under the column name C, so
            // the same condition that judged the stored values judges the default, and the count
            // is 0 or 1. defaultLiteral is filled only in the MySQL branch.
            if (auto condition = ChangedValueCondition(type, present.type.dataType, "C", wantedType,
                                                       present.type.columnSize)) {
                auto rows = CountRows(
                    ChangedValueCount("(select " + defaultLiteral + " as C) as d", "C", *condition),
                    table, run);
                if (!rows) {
                    withhold("its default couldn't be checked");
                    return;
                }
                if (*rows > 0) {
                    withhold("its default would be changed");
                    return;
                }
            }
        }
    }

    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return;
    }
    // Reached by a missing column, or by a type change that no check above withheld. For example,
    // a count of 0 passes, while a count of 3 has already returned with "3 rows hold values that
    // would be changed or lost".
    const CheckRun::Outcome outcome = run.Execute(statement.get(), sql, table);
    switch (outcome) {
        case CheckRun::Outcome::Executed:
            AppendLog(line + "\r\n");
            break;
        case CheckRun::Outcome::Busy:
            AppendLog(missing ? Format(kNotAddedLine, {column, table, kTableInUse})
                              : Format(kWithheldLine, {column, table, wantedType, kTableInUse}));
            break;
        // Nothing is logged here for these two: Execute has already handed a refusal to the error
        // box or written the dry run's statement to the report.
        case CheckRun::Outcome::Refused:
        case CheckRun::Outcome::Listed:
            break;
    }
    // The message is read from the handle that ran the statement, before its destructor frees it
    // at the end of the method, and only a refusal has one to give.
    ReportStep(
        ColumnStep(table, column, action, sql, StepOutcomeOf(outcome),
                   outcome == CheckRun::Outcome::Refused ? StepMessage(statement.get()) : ""));
}

}  // namespace zaq::dbcheck
