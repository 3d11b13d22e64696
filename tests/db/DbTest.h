#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DbServices.h"
#include "support/OdbcSandbox.h"
#include "support/ScriptedPlatform.h"

namespace zaq::test {

// Base of the tests that need the database services: skips without them, gives each test
// its own data sources, records every box, and fails the test if a password it used shows
// up in a box, the report sink or anything written to stdout or stderr while captured.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Data sources in the test's own user odbc.ini. Each returns what a test needs to reach
    // the same database on a connection of its own.
    std::string AddSqliteSource(const std::string& name);    // the file
    std::string AddPostgresSource(const std::string& name);  // connection string
    std::string AddMariadbSource(const std::string& name);   // connection string
    // A source whose server port has nothing listening.
    void AddClosedPortSource(const std::string& name, bool mariadb);

    // Connection settings, given in UTF-8 and stored as the cp1251 the settings hold.
    void UseZaq(const std::string& dataSource, const std::string& user,
                const std::string& password);
    void UseCss(const std::string& dataSource, const std::string& user,
                const std::string& password);
    void AddSecret(const std::string& secret) { m_secrets.push_back(secret); }

    // A table name for the shared MariaDB database that no other test process uses.
    std::string MariadbTableName(const std::string& stem);
    void DropMariadbTableAtEnd(const std::string& table) { m_mariadbTables.push_back(table); }

    struct Streams {
        std::string out;
        std::string err;
    };
    // Runs f with stdout and stderr captured, each on its own; both also go to output().
    template <typename F>
    Streams CapturedStreams(F&& f) {
        StartCapture();
        f();
        return StopCapture();
    }

    // Runs f with stdout and stderr captured into output().
    template <typename F>
    auto Captured(F&& f) {
        StartCapture();
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            StopCapture();
        } else {
            auto result = f();
            StopCapture();
            return result;
        }
    }
    bool ConnectCaptured(bool report, bool zaqDatabase);

    const std::string& output() const { return m_output; }
    const std::vector<MessageBoxRequest>& boxes() const { return m_platform->boxes; }

    DbServices services;
    std::unique_ptr<OdbcSandbox> ini;

private:
    void StartCapture();
    Streams StopCapture();

    bool m_ready = false;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::string m_output;
    std::vector<std::string> m_secrets;
    std::vector<std::string> m_postgresDatabases;
    std::vector<std::string> m_mariadbTables;
};

}  // namespace zaq::test
