// Linked into every test process that uses the database services: before the first test it
// gives the process a PostgreSQL database, a MariaDB database and SQLite files of its own, and
// points the services' data sources (zaq_pg, zaq_mariadb, zaq_sqlite, ...) at them through a
// private copy of the odbc.ini files. ctest runs each case in a process of its own, so the
// cases never see each other's tables and may run side by side.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/OdbcSession.h"

namespace zaq::test {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// The library of a driver section of odbcinst.ini.
std::string DriverLibrary(const std::string& odbcinst, const std::string& section) {
    const auto at = odbcinst.find("[" + section + "]\nDescription=");
    const auto driver = at == std::string::npos ? at : odbcinst.find("\nDriver=", at);
    if (driver == std::string::npos) {
        return {};
    }
    const auto start = driver + 8;
    return odbcinst.substr(start, odbcinst.find('\n', start) - start);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class OwnDatabases : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string services = Env("ZAQ_SERVICES_DIR");
        const std::string systemIni = Env("ODBCSYSINI");
        const std::string userIni = Env("ODBCINI");
        if (services.empty() || systemIni.empty() || userIni.empty()) {
            return;  // no services: the database tests skip themselves
        }
        m_name = "zq_own_" + std::to_string(getpid());
        m_dir = services + "/" + m_name;
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        std::filesystem::create_directories(m_dir + "/user");

        const auto privately = [&](const std::string& text) {
            std::string out = ReplaceAll(text, "Database=zaq\n", "Database=" + m_name + "\n");
            out = ReplaceAll(out, services + "/zaq.sqlite", m_dir + "/zaq.sqlite");
            return ReplaceAll(out, services + "/user.sqlite", m_dir + "/user.sqlite");
        };
        ASSERT_TRUE(WriteAll(m_dir + "/odbcinst.ini", ReadAll(systemIni + "/odbcinst.ini")));
        ASSERT_TRUE(WriteAll(m_dir + "/odbc.ini", privately(ReadAll(systemIni + "/odbc.ini"))));
        ASSERT_TRUE(WriteAll(m_dir + "/user/odbc.ini", privately(ReadAll(userIni))));
        // SQLite takes an empty file for an empty database.
        ASSERT_TRUE(WriteAll(m_dir + "/zaq.sqlite", ""));
        ASSERT_TRUE(WriteAll(m_dir + "/user.sqlite", ""));
        setenv("ODBCSYSINI", m_dir.c_str(), 1);
        setenv("ODBCINI", (m_dir + "/user/odbc.ini").c_str(), 1);
        setenv("ZAQ_SQLITE_FILE", (m_dir + "/zaq.sqlite").c_str(), 1);
        setenv("ZAQ_PG_DATABASE", m_name.c_str(), 1);
        setenv("ZAQ_MARIADB_DATABASE", m_name.c_str(), 1);

        const std::string drivers = ReadAll(m_dir + "/odbcinst.ini");
        m_pgDriver = DriverLibrary(drivers, "PostgreSQL ANSI");
        m_mariadbDriver = DriverLibrary(drivers, "MariaDB Unicode");
        ASSERT_NE(m_pgDriver, "");
        ASSERT_NE(m_mariadbDriver, "");

        // In a child: this process's driver manager must not be used before the tests, which
        // may choose its system directory (support/OdbcSandbox.h).
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            _exit(MakeDatabases());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        m_postgres = m_mariadb = true;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "could not make the databases " << m_name << " on the services";
    }

    void TearDown() override {
        if (m_postgres) {
            OdbcSession pg(PostgresAdmin());
            // The process-wide connection of the code under test may still be open on it.
            if (pg.Exec("DROP DATABASE IF EXISTS " + m_name)) {
                EXPECT_EQ(pg.Exec("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)"),
                          std::nullopt);
            }
        }
        if (m_mariadb) {
            OdbcSession maria(MariadbAdmin());
            EXPECT_EQ(maria.Exec("DROP DATABASE IF EXISTS " + m_name), std::nullopt);
        }
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
    }

private:
    // 0 when both databases are there, fresh. A process that died before its end may have
    // left some under the same number.
    int MakeDatabases() const {
        const auto refused = [](const char* server, const OdbcSession& session,
                                const std::optional<std::string>& error) {
            if (!session.error().empty() || error) {
                std::fprintf(stderr, "own databases on %s: %s\n", server,
                             error ? error->c_str() : session.error().c_str());
                return true;
            }
            return false;
        };
        OdbcSession pg(PostgresAdmin());
        if (refused("PostgreSQL", pg,
                    pg.Exec("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)")) ||
            refused("PostgreSQL", pg, pg.Exec("CREATE DATABASE " + m_name))) {
            return 1;
        }
        OdbcSession maria(MariadbAdmin());
        if (refused("MariaDB", maria, maria.Exec("DROP DATABASE IF EXISTS " + m_name)) ||
            refused("MariaDB", maria,
                    maria.Exec("CREATE DATABASE " + m_name + " CHARACTER SET utf8mb4"))) {
            return 1;
        }
        return 0;
    }

    // Connections to the services' own databases, from which the test user makes its own; the
    // drivers by their libraries, whatever system directory the tests chose.
    std::string PostgresAdmin() const {
        return "Driver=" + m_pgDriver + ";Servername=127.0.0.1;Port=" + Env("ZAQ_PG_PORT") +
               ";Database=zaq;UID=" + Env("ZAQ_PG_USER") + ";PWD=" + Env("ZAQ_PG_PASSWORD");
    }
    std::string MariadbAdmin() const {
        return "Driver=" + m_mariadbDriver + ";Server=127.0.0.1;Port=" + Env("ZAQ_MARIADB_PORT") +
               ";Database=zaq;UID=" + Env("ZAQ_MARIADB_USER") +
               ";PWD=" + Env("ZAQ_MARIADB_PASSWORD");
    }

    std::string m_pgDriver;
    std::string m_mariadbDriver;
    std::string m_name;
    std::string m_dir;
    bool m_postgres = false;
    bool m_mariadb = false;
};

[[maybe_unused]] ::testing::Environment* const g_ownDatabases =
    ::testing::AddGlobalTestEnvironment(new OwnDatabases);

}  // namespace
}  // namespace zaq::test
