/*
 * Carries out the statements of one check run and keeps what its later steps must know: the
 * counts, the tables found locked, and whether the connection is lost. Execute is the gate for
 * changes: it lists, skips or runs a statement and sorts a failure into busy or refused. The lock
 * check comes before the error box, so a busy table is counted without one. ShowFailure and
 * QueryFailed set the lost flag, which silences later boxes and which the caller polls between
 * steps.
 */
#include "dbcheck/CheckRun.h"

#include <sqlext.h>

#include <algorithm>
#include <initializer_list>

#include "db/ConnectionTimeouts.h"
#include "db/DriverText.h"
#include "db/OdbcHandle.h"
#include "db/ProcessConnection.h"
#include "dbcheck/AppendLog.h"
#include "dbcheck/Identifier.h"
#include "platform/AsciiCase.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"

namespace zaq::dbcheck {
namespace {

constexpr std::size_t kMessageBufferSize = 1024;

}  // namespace

// Reads the diagnostic from the handle itself, so it has to run before another call on that handle
// replaces it.
void ShowStatementError(SQLHSTMT statement, std::string_view what) {
    MessageBoxRequest request;
    request.text = db::DriverTextToUtf8(db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement),
                                        kMessageBufferSize);
    request.caption = ProgramName();
    request.icon = MessageIcon::Warning;
    request.owner = MessageOwner::MainWindow;
    request.statement = EscapeForReport(db::DriverTextToUtf8(what));
    CurrentPlatform().ShowMessage(request);
}

SQLHDBC CheckRun::Connection() const {
    return db::ProcessConnectionHandle();
}

bool CheckRun::Allocate(db::StatementHandle& statement) const {
    // The reset on failure leaves the caller with an empty handle instead of one that cannot be
    // used.
    if (!db::Succeeded(statement.allocate(Connection()))) {
        statement.reset();
        return false;
    }
    return true;
}

void CheckRun::ReadDriverInfo() {
    SQLCHAR quote[8] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLGetInfo(Connection(), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length);
    m_quote = db::Succeeded(rc) ? reinterpret_cast<const char*>(quote) : "\"";

    // MariaDB and MySQL report a column's default differently.
    m_mariaDb = false;
    // Both the name and the version are searched, since the mark may stand in either. A window of
    // 7 characters slides over the text: in "5.5.5-10.6.12-MariaDB" it matches at i = 14, the last
    // position that fits, while a text shorter than 7 is never entered.
    for (SQLUSMALLINT info : std::initializer_list<SQLUSMALLINT>{SQL_DBMS_NAME, SQL_DBMS_VER}) {
        SQLCHAR text[128] = {};
        if (db::Succeeded(SQLGetInfo(Connection(), info, text, sizeof text, &length))) {
            std::string_view said(reinterpret_cast<const char*>(text));
            for (std::size_t i = 0; i + 7 <= said.size(); ++i) {
                m_mariaDb = m_mariaDb || EqualsIgnoringAsciiCase(said.substr(i, 7), "mariadb");
            }
        }
    }
}

std::string CheckRun::Quote(std::string_view name) const {
    // No schema reported is no name: quoted it would become "" and qualify the statement.
    if (name.empty()) {
        return {};
    }
    return QuoteIdentifier(name, m_quote);
}

void CheckRun::LimitLockWaits() {
    const std::string seconds = std::to_string(db::kLockWaitSeconds);
    std::vector<std::string> settings;
    if (m_type == DatabaseType::Postgres) {
        settings.push_back("set lock_timeout = '" + seconds + "s'");
    } else if (m_type == DatabaseType::MySql) {
        // The table's metadata lock (ALTER TABLE, CREATE INDEX) and InnoDB's row locks.
        settings.push_back("set session lock_wait_timeout = " + seconds);
        settings.push_back("set session innodb_lock_wait_timeout = " + seconds);
    }
    // These go straight to the driver, not through Execute: they take effect in a dry run too and
    // are neither counted nor listed. The result is not looked at, so a refused setting leaves the
    // run going with the server's own wait.
    for (std::string& sql : settings) {
        db::StatementHandle statement;
        if (Allocate(statement)) {
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
        }
    }
}

CheckRun::Outcome CheckRun::Execute(SQLHSTMT statement, const std::string& sql,
                                    std::string_view table) {
    // Tested first, so a dry run lists the statement even for a table already marked busy.
    if (m_dryRun) {
        ++m_summary.statements;
        AppendLog("-- " + EscapeForReport(db::DriverTextToUtf8(sql)) + "\r\n");
        return Outcome::Listed;
    }
    // Waiting once for a table that another session holds is enough to block that session's
    // fellows; the run does not make them wait again.
    if (InUse(table)) {
        ++m_summary.refused;
        return Outcome::Busy;
    }
    // SQLExecDirect takes a non-const buffer, hence the copy; sql itself stays intact for the
    // error box.
    std::string text = sql;
    SQLRETURN rc = SQL_ERROR;
    {
        // A change of a large table is slow, not a silent server.
        db::LongStatementAllowance allowance(statement);
        rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    }
    // Even a refused statement may have left something behind (MySQL's DDL is not undone).
    m_tables.Changed(table);
    if (db::Succeeded(rc)) {
        ++m_summary.statements;
        return Outcome::Executed;
    }
    if (GaveUpOnLock(statement, table)) {
        ++m_summary.refused;
        return Outcome::Busy;
    }
    Refused(statement, sql);
    return Outcome::Refused;
}

bool CheckRun::GaveUpOnLock(SQLHSTMT statement, std::string_view table) {
    if (!db::LockTimedOut(SQL_HANDLE_STMT, statement)) {
        return false;
    }
    // A table goes into the list once, whatever the ASCII case of its name, because InUse compares
    // without case.
    if (!InUse(table)) {
        m_busyTables.emplace_back(table);
    }
    return true;
}

bool CheckRun::InUse(std::string_view table) const {
    return std::any_of(m_busyTables.begin(), m_busyTables.end(),
                       [&](const std::string& t) { return EqualsIgnoringAsciiCase(t, table); });
}

void CheckRun::Withhold(std::string_view reason, const std::string& sql, const std::string& line) {
    if (m_dryRun) {
        AppendLog("-- not run (" + std::string(reason) +
                  "): " + EscapeForReport(db::DriverTextToUtf8(sql)) + "\r\n");
    } else {
        AppendLog(line);
    }
    // Counted in both modes, so a dry run that withholds a change also ends with a refusal in its
    // summary.
    CountRefusal();
}

void CheckRun::Refused(SQLHSTMT statement, std::string_view what) {
    // The count comes before the test for a lost connection in ShowFailure: a refusal without a
    // box still counts.
    ++m_summary.refused;
    ShowFailure(statement, what);
}

void CheckRun::ShowFailure(SQLHSTMT statement, std::string_view what) {
    // After a lost connection every step fails alike; its one box has said why.
    if (m_lost) {
        return;
    }
    // The flag is set before the box but tested above it, so the failure that loses the connection
    // is still shown and later ones are not.
    m_lost = db::ConnectionLost(SQL_HANDLE_STMT, statement);
    ShowStatementError(statement, what);
}

void CheckRun::QueryFailed(SQLHSTMT statement, std::string_view what) {
    if (!m_lost && db::ConnectionLost(SQL_HANDLE_STMT, statement)) {
        m_lost = true;
        ShowStatementError(statement, what);
    }
}

}  // namespace zaq::dbcheck
