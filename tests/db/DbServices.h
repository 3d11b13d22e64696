#pragma once

#include <optional>
#include <string>

namespace zaq::test {

// What scripts/services exported for the running PostgreSQL, MariaDB and SQLite set.
struct DbServices {
    std::string directory;
    std::string systemIniDirectory;
    std::string userIniFile;
    std::string pgUser;
    std::string pgPassword;
    std::string pgPort;
    std::string mariadbUser;
    std::string mariadbPassword;
    std::string mariadbPort;
    // The database behind zaq_mariadb, this process's own (tests/support/OwnDatabases.cpp).
    std::string mariadbDatabase;

    // Connection strings that need no data source, for preparing and inspecting databases.
    std::string PostgresConnectionString(const std::string& database) const;
    std::string MariadbConnectionString() const;
    std::string SqliteConnectionString(const std::string& file) const;

    // odbc.ini bodies of data sources for the same servers.
    std::string PostgresSource(const std::string& database) const;
    std::string MariadbSource() const;
    static std::string SqliteSource(const std::string& file);
};

// nullopt, with the reason, when the services are not running in this environment.
std::optional<DbServices> FindDbServices(std::string& whyNot);

}  // namespace zaq::test
