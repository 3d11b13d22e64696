/*
 * Gives each database test a sandbox of ini files, a scripted platform and fresh global settings,
 * and clears up after it. Tests add sources, put credentials into the settings and connect; the
 * fixture records each password, each captured output and each database created. TearDown uses
 * these records to check that no password leaked and to drop what was made. Without running
 * services the test is skipped.
 */
#include "DbTest.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "db/ProcessConnection.h"
#include "platform/Encoding.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"
#include "support/OdbcSession.h"

namespace zaq::test {
namespace {

// Numbers files and databases within this process, across all tests.
int g_sequence = 0;

// A loopback port that was free a moment ago; nothing listens on it.
std::string ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then tells which port it was. Since listen is not
    // called, a connection attempt is refused.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return std::to_string(ntohs(address.sin_port));
}

// For failure messages, so that reporting a leaked password does not print it again.
std::string Masked(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& secret : secrets) {
        for (auto pos = text.find(secret); pos != std::string::npos; pos = text.find(secret)) {
            text.replace(pos, secret.size(), "<password>");
        }
    }
    return text;
}

}  // namespace

void DbTest::SetUp() {
    std::string whyNot;
    std::optional<DbServices> found = FindDbServices(whyNot);
    if (!found) {
        // Returns from SetUp at once, leaving m_ready false.
        GTEST_SKIP() << whyNot;
    }
    services = std::move(*found);
    ResetGlobalSettings();
    m_platform = std::make_unique<ScriptedPlatform>();
    ini = std::make_unique<OdbcSandbox>(OdbcSandbox::DriversIn(services.systemIniDirectory));
    ini->SetUserFile("");
    m_ready = true;
}

void DbTest::TearDown() {
    // googletest calls TearDown after a skipped SetUp as well, when there is no platform or
    // sandbox to work with.
    if (!m_ready) {
        return;
    }
    // Release the process connection so that its database can be dropped.
    db::Disconnect();
    for (const auto& secret : m_secrets) {
        // An empty password is found in any text at position 0 and would fail every check.
        if (secret.empty()) {
            continue;
        }
        EXPECT_EQ(m_output.find(secret), std::string::npos)
            << "a password reached stdout or stderr:\n"
            << Masked(m_output, m_secrets);
        EXPECT_EQ(m_platform->report.find(secret), std::string::npos)
            << "a password reached the report sink";
        for (const auto& box : m_platform->boxes) {
            EXPECT_EQ(box.text.find(secret), std::string::npos)
                << "a password reached a box: " << Masked(box.text, m_secrets);
            EXPECT_EQ(box.caption.find(secret), std::string::npos);
        }
    }
    if (!m_postgresDatabases.empty()) {
        OdbcSession admin(services.PostgresConnectionString("zaq"));
        EXPECT_EQ(admin.error(), "");
        for (const auto& name : m_postgresDatabases) {
            // A plain drop waits for the backend of the connection just closed to end; FORCE
            // alone would try to end it, which the admin may not do to another role's.
            if (admin.Exec("DROP DATABASE IF EXISTS " + name)) {
                EXPECT_EQ(admin.Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"),
                          std::nullopt);
            }
        }
    }
    // Tables are dropped one by one because the database itself is shared by the tests of this
    // process.
    if (!m_mariadbTables.empty()) {
        OdbcSession admin(services.MariadbConnectionString());
        EXPECT_EQ(admin.error(), "");
        for (const auto& name : m_mariadbTables) {
            EXPECT_EQ(admin.Exec("DROP TABLE IF EXISTS " + name), std::nullopt);
        }
    }
    // Comes after the leak checks, which read the report and the boxes of the platform.
    ini.reset();
    m_platform.reset();
}

std::string DbTest::AddSqliteSource(const std::string& name) {
    // Only the path is chosen here, new for each call.
    std::string file = ini->directory().file("db" + std::to_string(++g_sequence) + ".sqlite");
    ini->AddUserSource(name, DbServices::SqliteSource(file));
    return file;
}

std::string DbTest::AddPostgresSource(const std::string& name) {
    // The process id keeps parallel test processes apart, the sequence number the calls within
    // one.
    std::string database =
        "zaq_dbtest_" + std::to_string(getpid()) + "_" + std::to_string(++g_sequence);
    {
        OdbcSession admin(services.PostgresConnectionString("zaq"));
        EXPECT_EQ(admin.error(), "");
        const std::optional<std::string> refused = admin.Exec("CREATE DATABASE " + database);
        EXPECT_EQ(refused, std::nullopt);
        // Only a database that was really created is noted for dropping.
        if (!refused) {
            m_postgresDatabases.push_back(database);
        }
    }
    ini->AddUserSource(name, services.PostgresSource(database));
    AddSecret(services.pgPassword);
    // For looking into the database directly. It includes the credentials, which the source in the
    // ini file does not.
    return services.PostgresConnectionString(database);
}

// Creates no database: sources added here all lead to the same one, so tables need names from
// MariadbTableName to stay clear of other processes.
std::string DbTest::AddMariadbSource(const std::string& name) {
    ini->AddUserSource(name, services.MariadbSource());
    AddSecret(services.mariadbPassword);
    return services.MariadbConnectionString();
}

void DbTest::AddClosedPortSource(const std::string& name, bool mariadb) {
    std::string port = ClosedPort();
    if (mariadb) {
        ini->AddUserSource(
            name, "Driver=MariaDB Unicode\nServer=127.0.0.1\nPort=" + port + "\nDatabase=zaq\n");
    } else {
        // The two drivers name the host differently: Server for MariaDB, Servername for
        // PostgreSQL.
        ini->AddUserSource(name, "Driver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=" + port +
                                     "\nDatabase=zaq\n");
    }
}

void DbTest::UseZaq(const std::string& dataSource, const std::string& user,
                    const std::string& password) {
    Settings& settings = GlobalSettings();
    // Settings hold cp1251 text, while the tests are written in UTF-8.
    settings.dataSource = Utf8ToCp1251(dataSource);
    settings.user = Utf8ToCp1251(user);
    settings.password = Utf8ToCp1251(password);
    AddSecret(password);
}

void DbTest::UseCss(const std::string& dataSource, const std::string& user,
                    const std::string& password) {
    Settings& settings = GlobalSettings();
    settings.cssDataSource = Utf8ToCp1251(dataSource);
    settings.cssUser = Utf8ToCp1251(user);
    settings.cssPassword = Utf8ToCp1251(password);
    AddSecret(password);
}

std::string DbTest::MariadbTableName(const std::string& stem) {
    return "ZQ" + std::to_string(getpid()) + "_" + stem;
}

bool DbTest::ConnectCaptured(bool report, bool zaqDatabase) {
    return Captured([&] { return CSettingsStore::Connect(report, zaqDatabase); });
}

// Must be paired with StopCapture: googletest allows one capturer per stream at a time and aborts
// on a second.
void DbTest::StartCapture() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
}

DbTest::Streams DbTest::StopCapture() {
    Streams streams;
    streams.out = ::testing::internal::GetCapturedStdout();
    streams.err = ::testing::internal::GetCapturedStderr();
    // Kept for the whole test, so TearDown can search everything that was printed, not just the
    // last capture.
    m_output += streams.out + streams.err;
    return streams;
}

}  // namespace zaq::test
