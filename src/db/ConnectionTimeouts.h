#pragma once

#include <sql.h>

#include <chrono>
#include <vector>

#include "db/DataSourceConfig.h"

namespace zaq::db {

// How long opening a connection may take: the TCP connect, the server's greeting and the
// login. The drivers count it per address, so a host name with two addresses may take twice
// as long.
inline constexpr SQLULEN kLoginTimeoutSeconds = 8;
// How long one request may wait for the server's answer before the driver gives up.
inline constexpr SQLULEN kReplyTimeoutSeconds = 12;
// When no answer has come for this long (libpq waits for ever on a server that stopped
// answering, and MariaDB's driver is given no read timeout), the connection's socket is shut;
// a little later than the query timeout, so that the server's own cancel speaks first where
// there is one. A statement that changes a table is let go on while the server says it
// still runs it.
inline constexpr std::chrono::milliseconds kSilentServerLimit{15000};
// A statement that changes a table (ALTER TABLE, CREATE INDEX) may rightly run for many
// minutes on a large one: it waits up to this long while its server works on it.
inline constexpr SQLULEN kLongStatementSeconds = 3600;
// How long a statement that changes a table waits for the table's lock. Sessions of ZAQ that
// use the table queue behind that wait, so it is kept short: a busy table is left for
// another run.
inline constexpr SQLULEN kLockWaitSeconds = 5;

// The limits that connections made from now on get. They are the constants above; only the
// tests of the waits shorten them, so that they wait a fraction of the real time.
struct ConnectionLimits {
    SQLULEN loginSeconds = kLoginTimeoutSeconds;
    SQLULEN replySeconds = kReplyTimeoutSeconds;
    std::chrono::milliseconds silentServer = kSilentServerLimit;
};
const ConnectionLimits& CurrentConnectionLimits();
// For tests only; ConnectionLimits{} puts the real limits back.
void SetConnectionLimitsForTests(const ConnectionLimits& limits);

// Login and connection timeouts on a connection that is about to connect. psqlODBC takes the
// login timeout as libpq's connect_timeout; MariaDB Connector/ODBC ignores both attributes
// and needs TimeoutKeywords.
void SetLoginTimeouts(SQLHDBC connection);

// After the connect: the query timeout as the default of every statement the connection
// allocates from now on. psqlODBC turns it into the server's statement_timeout; drivers that
// keep no such default refuse it, which is harmless.
void SetDefaultQueryTimeout(SQLHDBC connection);

// The same timeout on one statement, for drivers that take it only there.
void SetStatementQueryTimeout(SQLHSTMT statement);

// Connection-string keywords for the drivers that take their timeouts only from there
// (MariaDB Connector/ODBC: CONN_TIMEOUT, WRITE_TIMEOUT; its READ_TIMEOUT would cut long
// statements too, so a silent server is left to the watch). A keyword that the data source
// sets itself is left to it. Empty for every other driver.
std::vector<DataSourceAttribute> TimeoutKeywords(const DataSourceDefinition& definition);

}  // namespace zaq::db
