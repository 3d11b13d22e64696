#pragma once

#include <string>

#include "db/OdbcHandle.h"

namespace zaq::test {

// A connection of the test's own, beside the process-wide one, to prepare and inspect
// databases. Failures are reported as gtest failures.
class OdbcSession {
public:
    explicit OdbcSession(const std::string& connectionString);
    ~OdbcSession();

    bool connected() const { return m_connected; }
    bool Execute(const std::string& sql);
    // The first column of the first row as a number; -1 when there is none.
    long QueryNumber(const std::string& sql);

private:
    db::EnvironmentHandle m_env;
    db::ConnectionHandle m_dbc;
    bool m_connected = false;
};

// Runs sql on a connection handle that someone else owns (the process-wide one).
bool ExecuteOn(SQLHDBC connection, const std::string& sql);

}  // namespace zaq::test
