#pragma once

#include <sql.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/OdbcHandle.h"
#include "dbcheck/DatabaseType.h"
#include "dbcheck/TableCatalogue.h"

namespace zaq::dbcheck {

// What a run of the check did, for the caller's verdict (zaqctl's exit status).
struct CheckSummary {
    // The run's own connection to the ZAQ database opened.
    bool connected = false;
    // Statements and catalogue queries the driver refused.
    int refused = 0;
    // Statements executed, or in a dry run listed instead.
    int statements = 0;
    // SQLColumns and SQLStatistics calls made.
    int catalogueCalls = 0;
};

// The state one run of the check shares between its steps.
class CheckRun {
public:
    // A dry run reads every catalogue but lists its statements in the report, each on a line
    // of its own after "-- ", instead of executing them.
    explicit CheckRun(bool dryRun = false) : m_dryRun(dryRun) {}

    // The server's type, as the run found it at its start; the statement forms follow it.
    DatabaseType Type() const { return m_type; }
    void SetType(DatabaseType type) { m_type = type; }

    // The process-wide connection; SQL_NULL_HANDLE before the first connect.
    SQLHDBC Connection() const;

    // A statement handle on the connection; false when none is to be had (no connection
    // handle at all, or one that is not connected).
    bool Allocate(db::StatementHandle& statement) const;

    // Asks the connection for its identifier quote character and what server it is.
    void ReadDriverInfo();
    // A name read from the database, quoted for a statement; empty stays empty.
    std::string Quote(std::string_view name) const;
    // The server is MariaDB (not MySQL) behind a MySql database type.
    bool MariaDb() const { return m_mariaDb; }

    // The run's answers of the catalogue functions.
    TableCatalogue& Tables() { return m_tables; }

    // Statements of the run wait only a few seconds for a table's lock from now on: those
    // that change it, and in a dry run too the reads that count its rows.
    void LimitLockWaits();

    enum class Outcome { Executed, Refused, Busy, Listed };
    // Executes a statement for the table on an allocated handle; a refusal shows the
    // statement error box. Busy: another session holds the table, so it was not changed
    // (counted as a refusal, no box; the caller's report line says why), and no later
    // statement of the run waits for that table again. In a dry run the statement goes to
    // the report instead.
    Outcome Execute(SQLHSTMT statement, const std::string& sql, std::string_view table);

    // The statement gave up waiting for a lock of the table that another session holds: no
    // later statement of the run waits for that table. False for every other failure.
    bool GaveUpOnLock(SQLHSTMT statement, std::string_view table);
    // A statement of the run gave up on the table's lock already.
    bool InUse(std::string_view table) const;

    // A statement the check withholds itself: in a dry run listed with the reason, in a real
    // run line goes to the report instead. Counts as a refusal.
    void Withhold(std::string_view reason, const std::string& sql, const std::string& line);

    // Shows the driver's first diagnostic of the handle and counts the refusal. what names
    // the statement or catalogue call for a console.
    void Refused(SQLHSTMT statement, std::string_view what);
    // The statement error box for a failure the caller counts itself.
    void ShowFailure(SQLHSTMT statement, std::string_view what);
    // A catalogue query failed without a box of its own: shown all the same when it lost
    // the connection, which would otherwise end the run without a word.
    void QueryFailed(SQLHSTMT statement, std::string_view what);
    // The connection was lost or timed out: the run stops at the next step.
    bool Lost() const { return m_lost; }
    // A refusal the operator is not shown (a failed column query), or a step the check
    // withheld itself (a name it could not read whole, a type change that would lose data).
    void CountRefusal() { ++m_summary.refused; }
    void CountCatalogueCall() { ++m_summary.catalogueCalls; }
    void SetConnected(bool connected) { m_summary.connected = connected; }

    const CheckSummary& Summary() const { return m_summary; }

private:
    bool m_dryRun;
    DatabaseType m_type = DatabaseType::Undefined;
    std::string m_quote = "\"";
    TableCatalogue m_tables;
    bool m_mariaDb = false;
    bool m_lost = false;
    std::vector<std::string> m_busyTables;
    CheckSummary m_summary;
};

// The statement error box: the driver's message, warning icon, the application's title;
// what (the statement, as the report would print it) goes with it for a console.
void ShowStatementError(SQLHSTMT statement, std::string_view what = {});

// The reason a report line gives for a change that a lock of another session kept off.
inline constexpr char kTableInUse[] = "the table is in use by another session";

}  // namespace zaq::dbcheck
