/*
 * Collects the settings of the database services from the environment and turns them into
 * connection strings and odbc.ini bodies. The environment is read once, on the first call of
 * FindDbServices; later calls return copies of that result. If a required variable is missing, the
 * caller gets no services but a reason that names every missing one.
 */
#include "DbServices.h"

#include <cstdlib>

namespace zaq::test {
namespace {

// An empty variable counts as missing, just like an unset one. The names pile up in missing,
// separated by commas.
bool Take(const char* name, std::string& value, std::string& missing) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        missing += missing.empty() ? name : std::string(", ") + name;
        return false;
    }
    value = text;
    return true;
}

}  // namespace

std::string DbServices::PostgresConnectionString(const std::string& database) const {
    return "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=" + pgPort + ";Database=" + database +
           ";UID=" + pgUser + ";PWD=" + pgPassword;
}

std::string DbServices::MariadbConnectionString() const {
    return "Driver=MariaDB Unicode;Server=127.0.0.1;Port=" + mariadbPort +
           ";Database=" + mariadbDatabase + ";UID=" + mariadbUser + ";PWD=" + mariadbPassword;
}

std::string DbServices::SqliteConnectionString(const std::string& file) const {
    return "Driver=SQLite3;Database=" + file;
}

// Unlike the connection string above, this carries no user or password; those have to come from
// whoever connects.
std::string DbServices::PostgresSource(const std::string& database) const {
    return "Driver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=" + pgPort +
           "\nDatabase=" + database + "\n";
}

std::string DbServices::MariadbSource() const {
    return "Driver=MariaDB Unicode\nServer=127.0.0.1\nPort=" + mariadbPort +
           "\nDatabase=" + mariadbDatabase + "\n";
}

std::string DbServices::SqliteSource(const std::string& file) {
    return "Driver=SQLite3\nDatabase=" + file + "\n";
}

namespace {

struct Found {
    std::optional<DbServices> services;
    std::string whyNot;
};

Found Look() {
    DbServices services;
    std::string missing;
    // The results are ignored on purpose: all variables are tried first and missing decides
    // afterwards, so one message lists them all.
    Take("ZAQ_SERVICES_DIR", services.directory, missing);
    Take("ODBCSYSINI", services.systemIniDirectory, missing);
    Take("ODBCINI", services.userIniFile, missing);
    Take("ZAQ_PG_USER", services.pgUser, missing);
    Take("ZAQ_PG_PASSWORD", services.pgPassword, missing);
    Take("ZAQ_PG_PORT", services.pgPort, missing);
    Take("ZAQ_MARIADB_USER", services.mariadbUser, missing);
    Take("ZAQ_MARIADB_PASSWORD", services.mariadbPassword, missing);
    Take("ZAQ_MARIADB_PORT", services.mariadbPort, missing);
    // The one optional variable: when it is unset the database is "zaq" and nothing is reported.
    services.mariadbDatabase = std::getenv("ZAQ_MARIADB_DATABASE") != nullptr
                                   ? std::getenv("ZAQ_MARIADB_DATABASE")
                                   : "zaq";
    if (!missing.empty()) {
        return {std::nullopt, "database services not running (no " + missing +
                                  "); start them with scripts/services start and eval "
                                  "\"$(scripts/services env)\""};
    }
    return {std::move(services), {}};
}

}  // namespace

std::optional<DbServices> FindDbServices(std::string& whyNot) {
    // The tests move ODBCSYSINI and ODBCINI; the services' values are the ones found first.
    static const Found found = Look();
    // Overwritten on success too, with an empty text.
    whyNot = found.whyNot;
    return found.services;
}

}  // namespace zaq::test
