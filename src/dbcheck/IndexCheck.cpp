#include "dbcheck/IndexCheck.h"

#include <sqlext.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "db/DriverText.h"
#include "db/OdbcHandle.h"
#include "dbcheck/AppendLog.h"
#include "dbcheck/CatalogueRows.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/CheckSteps.h"
#include "dbcheck/DatabaseType.h"
#include "dbcheck/Format.h"
#include "dbcheck/Identifier.h"
#include "dbcheck/StatementForms.h"
#include "platform/AsciiCase.h"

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
constexpr char kNotDroppedInUse[] = "Couldn't drop index %s (table: %s): %s\r\n";

constexpr char kWithheldCreate[] = "Index %s (table: %s) hasn't been created: %s\r\n";
constexpr char kPartialUnique[] =
    "a unique index of that name covers only some rows or an expression, and is left alone";

constexpr char kUnreadable[] =
    "Couldn't read the whole name of index %s... (table: %s): it is left alone\r\n";

// Executes the statement on a handle of its own and reports what became of it; a dry run
// lists it instead. name is the index as the database spells it, index as the report shows it.
void ExecuteReported(StepAction action, std::string_view name, const std::string& sql,
                     const char* done, const char* failed, const char* inUse,
                     std::string_view index, std::string_view table, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return;
    }
    const CheckRun::Outcome outcome = run.Execute(statement.get(), sql, table);
    ReportStep(
        IndexStep(table, name, action, sql, StepOutcomeOf(outcome),
                  outcome == CheckRun::Outcome::Refused ? StepMessage(statement.get()) : ""));
    switch (outcome) {
        case CheckRun::Outcome::Executed:
            AppendLog(Format(done, {index, table}));
            break;
        case CheckRun::Outcome::Refused:
            AppendLog(Format(failed, {index, table}));
            break;
        case CheckRun::Outcome::Busy:
            AppendLog(Format(inUse, {index, table, kTableInUse}));
            break;
        case CheckRun::Outcome::Listed:
            break;
    }
}

bool Contains(std::span<const std::string_view> names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view known) {
        return EqualsIgnoringAsciiCase(known, name);
    });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    return start.size() <= text.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, start.size()), start);
}

std::string ForReport(std::string_view name) {
    return EscapeForReport(db::DriverTextToUtf8(name));
}

// A name the check will not act on, told once per run of the operation.
void ReportUnreadable(std::string_view partialName, std::string_view table, CheckRun& run) {
    AppendLog(Format(kUnreadable, {ForReport(partialName), table}));
    run.CountRefusal();
    ReportStep(IndexStep(table, partialName, StepAction::LeaveIndex, {}, StepOutcome::Withheld,
                         "its whole name couldn't be read"));
}

}  // namespace

void DropStrayIndexes(std::string_view table, std::span<const std::string_view> knownNames,
                      CheckRun& run) {
    const auto rows = run.Tables().Indexes(table, run);
    if (!rows) {
        ReportStep(IndexStep(table, {}, StepAction::ReadIndexes,
                             "SQLStatistics(" + std::string(table) + ")", StepOutcome::Refused));
        return;
    }
    // An index with any row that could not be read whole is left alone, whatever its
    // other rows say.
    std::vector<std::string> unreadable;
    for (const IndexRow& row : *rows) {
        if (!row.Whole() && !(row.index.null && row.index.whole) &&
            std::find(unreadable.begin(), unreadable.end(), row.index.text) == unreadable.end()) {
            unreadable.push_back(row.index.text);
        }
    }
    std::string schema;
    // Every stray index, however many the table carries, each once however many columns it
    // has. The database's own spelling tells indexes apart: on PostgreSQL "IX_A" and ix_a
    // are two.
    std::vector<std::string> stray;
    for (const IndexRow& row : *rows) {
        if (!row.Whole()) {
            continue;
        }
        if (!row.schema.null) {
            schema = row.schema.text;
        }
        if (row.index.null) {
            continue;
        }
        const std::string& name = row.index.text;
        if (Contains(knownNames, name) || row.Unique() ||
            EqualsIgnoringAsciiCase(name, "primary") ||
            std::find(stray.begin(), stray.end(), name) != stray.end() ||
            std::find(unreadable.begin(), unreadable.end(), name) != unreadable.end()) {
            continue;
        }
        stray.push_back(name);
    }
    for (const std::string& name : unreadable) {
        ReportUnreadable(name, table, run);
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
    const auto rows = run.Tables().Indexes(table, run);
    if (!rows) {
        ReportStep(IndexStep(table, index, StepAction::ReadIndexes,
                             "SQLStatistics(" + std::string(table) + ")", StepOutcome::Refused));
        return false;
    }

    // Each index the database reports under the wanted name, in any case of its letters.
    struct Reported {
        std::string name;
        bool unique = false;
        bool differs = false;
        // Only some rows or an expression: it cannot serve as the index, whatever its columns.
        bool partial = false;
        std::vector<std::string_view> remaining;

        bool Differs() const { return differs || partial || !remaining.empty(); }
    };
    std::vector<Reported> reported;
    std::string unreadable;
    bool anyUnreadable = false;
    for (const IndexRow& row : *rows) {
        if (!row.Whole()) {
            // It might be the wanted index: then nothing is done to it.
            if (!(row.index.null && row.index.whole) &&
                (row.index.null || StartsWithIgnoringCase(index, row.index.text) ||
                 EqualsIgnoringAsciiCase(index, row.index.text))) {
                anyUnreadable = true;
                unreadable = row.index.text;
            }
            continue;
        }
        if (!row.schema.null) {
            schema = row.schema.text;
        }
        if (row.index.null || !EqualsIgnoringAsciiCase(row.index.text, index)) {
            continue;
        }
        auto it = std::find_if(reported.begin(), reported.end(),
                               [&](const Reported& r) { return r.name == row.index.text; });
        if (it == reported.end()) {
            reported.push_back(
                {row.index.text, false, false, false, {columns.begin(), columns.end()}});
            it = reported.end() - 1;
        }
        it->unique = row.Unique();
        it->partial = it->partial || row.partial;
        auto at =
            row.column.null
                ? it->remaining.end()
                : std::find_if(it->remaining.begin(), it->remaining.end(), [&](std::string_view c) {
                      // The create names its columns unquoted: on PostgreSQL a quoted "TEND"
                      // is another column than TEND.
                      return UnquotedNames(run.Type(), c, row.column.text);
                  });
        if (at == it->remaining.end()) {
            it->differs = true;
        } else {
            it->remaining.erase(at);
        }
    }

    if (anyUnreadable) {
        ReportUnreadable(unreadable, table, run);
        return true;
    }
    if (reported.empty()) {
        AppendLog(Format(kNotFound, {index, table}));
        return false;
    }
    // A unique index with other columns may carry a constraint: it stays as it is, and is
    // taken for the index. A partial or expression one is not the index, but stays too.
    const bool present = std::any_of(reported.begin(), reported.end(), [](const Reported& r) {
        return (r.unique && !r.partial) || !r.Differs();
    });
    // A plain one with other columns, or partial, goes, under the name the database gave it,
    // also when it is a stale twin of the right one in another case: the index made anew in
    // its place is found by the next run, which leaves it alone.
    for (const Reported& r : reported) {
        if (r.Differs() && !r.unique) {
            DropIndex(table, r.name, schema, run);
        }
    }
    if (present) {
        AppendLog(Format(kFound, {index, table}));
        return true;
    }
    AppendLog(Format(kNotFound, {index, table}));
    // A create would meet the name taken by the unique one and fail on every run: it is
    // withheld with the reason, and the operator decides.
    if (std::any_of(reported.begin(), reported.end(), [&](const Reported& r) {
            return r.unique && r.partial && UnquotedNames(run.Type(), index, r.name);
        })) {
        run.Withhold(kPartialUnique,
                     CreateIndexStatement(run.Type(), table, index, run.Quote(schema), columns),
                     Format(kWithheldCreate, {index, table, kPartialUnique}));
        return true;
    }
    return false;
}

void DropIndex(std::string_view table, std::string_view index, std::string_view schema,
               CheckRun& run) {
    const std::string shown = ForReport(index);
    AppendLog(Format(kDropping, {shown, table}));
    ExecuteReported(StepAction::DropIndex, index,
                    DropIndexStatement(run.Type(), table, run.Quote(index), run.Quote(schema)),
                    kDropped, kNotDropped, kNotDroppedInUse, shown, table, run);
}

void CreateIndex(std::string_view table, std::string_view index, std::string_view schema,
                 std::span<const std::string_view> columns, CheckRun& run) {
    AppendLog(Format(kCreating, {index, table}));
    // The catalogue's own name goes as the catalogue writes it; only the schema came from
    // the database.
    ExecuteReported(StepAction::CreateIndex, index,
                    CreateIndexStatement(run.Type(), table, index, run.Quote(schema), columns),
                    kCreated, kNotCreated, kWithheldCreate, index, table, run);
}

}  // namespace zaq::dbcheck
