#pragma once

#include <sql.h>

#include <string>

namespace zaq::db {

// What a connection is opened with, in cp1251 as the settings hold it.
struct ConnectionValues {
    std::string dataSource;
    std::string user;
    std::string password;
};

// The one connection of the process, opened with values. Releases the previous connection first. A
// failed attempt shows the driver's first diagnostic in an error box whatever report says; a
// successful one with report shows the data source, the user and every table. The password
// goes to the driver manager only (SQLConnect, or SQLDriverConnect for a data source added
// while running). True when the connection is open.
bool Connect(const ConnectionValues& values, bool report);

// Disconnects the process-wide connection if one was ever allocated; keeps the handles.
void Disconnect();

// The handles of the most recent Connect; SQL_NULL_HANDLE before the first one. Statements of
// the structure check are allocated on this connection.
SQLHDBC ProcessConnectionHandle();

// While it lives, a statement on the process connection may wait for its answer as long as
// a change of a large table takes (up to an hour), not the reply limit of a silent server, as
// long as the server, asked on a connection of its own, says it still runs the statement. A
// server that does not answer that question is given up soon after the reply limit.
class LongStatementAllowance {
public:
    explicit LongStatementAllowance(SQLHSTMT statement);
    ~LongStatementAllowance();
    LongStatementAllowance(const LongStatementAllowance&) = delete;
    LongStatementAllowance& operator=(const LongStatementAllowance&) = delete;
};
SQLHENV ProcessEnvironmentHandle();

}  // namespace zaq::db
