#pragma once

#include <sql.h>

#include <string>
#include <string_view>

#include "db/OdbcHandle.h"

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

    bool DryRun() const { return m_dryRun; }

    // The process-wide connection; SQL_NULL_HANDLE before the first connect.
    SQLHDBC Connection() const;

    // A statement handle on the connection; false when none is to be had (no connection
    // handle at all, or one that is not connected).
    bool Allocate(db::StatementHandle& statement) const;

    // Asks the connection for its identifier quote character; kept for Quote.
    void ReadIdentifierQuote();
    // A name read from the database, fit for a statement; empty stays empty.
    std::string Quote(std::string_view name) const;

    enum class Outcome { Executed, Refused, Listed };
    // Executes a statement on an allocated handle; a refusal shows the statement error box.
    // In a dry run the statement goes to the report instead.
    Outcome Execute(SQLHSTMT statement, const std::string& sql);

    // Shows the driver's first diagnostic of the handle and counts the refusal.
    void Refused(SQLHSTMT statement);
    // A refusal the operator is not shown (a failed column query).
    void CountRefusal() { ++m_summary.refused; }
    void CountCatalogueCall() { ++m_summary.catalogueCalls; }
    void SetConnected(bool connected) { m_summary.connected = connected; }

    const CheckSummary& Summary() const { return m_summary; }

private:
    bool m_dryRun;
    std::string m_quote = "\"";
    CheckSummary m_summary;
};

// The statement error box: the driver's message, warning icon, the application's title.
void ShowStatementError(SQLHSTMT statement);

}  // namespace zaq::dbcheck
