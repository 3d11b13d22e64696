#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/OdbcHandle.h"

namespace zaq::dbcheck::test {

// A connection of the test's own, beside the process-wide one the check uses: it sets up
// fixtures and reads the DBMS's catalogue to see what the check did.
class OdbcSession {
public:
    // Empty error() when connected.
    OdbcSession(const std::string& dsn, const std::string& user, const std::string& password);

    const std::string& error() const { return m_error; }

    // The driver's message when the statement is refused, nullopt when it ran.
    std::optional<std::string> Exec(const std::string& sql);
    // Every statement of a script, each ending in ";" at the end of a line; "--" lines are
    // comments. Returns the first refusal.
    std::optional<std::string> ExecScript(const std::string& script);
    // Every row as texts; NULL becomes "".
    std::vector<std::vector<std::string>> Query(const std::string& sql);

private:
    db::EnvironmentHandle m_environment;
    db::ConnectionHandle m_connection;
    std::string m_error;
};

}  // namespace zaq::dbcheck::test
