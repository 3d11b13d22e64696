#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/OdbcHandle.h"

namespace zaq::test {

// A connection of the test's own, beside the process-wide one the code under test uses: it
// prepares databases and reads the server's catalogue to see what the code did. It reports
// nothing itself; the test asserts on what it returns.
class OdbcSession {
public:
    // SQLDriverConnect with a whole connection string.
    explicit OdbcSession(const std::string& connectionString);
    // SQLConnect to a data source by name.
    OdbcSession(const std::string& dsn, const std::string& user, const std::string& password);
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    // Empty when connected.
    const std::string& error() const { return m_error; }

    // The driver's message when the statement is refused, nullopt when it ran.
    std::optional<std::string> Exec(const std::string& sql);
    // Every statement of a script, each ending in ";" at the end of a line; "--" lines are
    // comments. Returns the first refusal.
    std::optional<std::string> ExecScript(const std::string& script);
    // Every row as texts; NULL becomes "".
    std::vector<std::vector<std::string>> Query(const std::string& sql);
    // The first column of the first row as a number; -1 when there is none.
    long QueryNumber(const std::string& sql);

private:
    bool connected() const { return m_error.empty(); }

    db::EnvironmentHandle m_environment;
    db::ConnectionHandle m_connection;
    std::string m_error;
};

// Exec on a connection handle that someone else owns (the process-wide one).
std::optional<std::string> ExecOn(SQLHDBC connection, const std::string& sql);

}  // namespace zaq::test
