#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DbTest.h"
#include "SettingsDirectories.h"
#include "db/ConnectionTimeouts.h"
#include "db/OdbcHandle.h"
#include "db/ProcessConnection.h"
#include "support/ChildProcess.h"
#include "support/OdbcSession.h"
#include "support/SilentListener.h"
#include "support/StallingRelay.h"
#include "support/TempDir.h"

namespace zaq::test {
namespace {

using Clock = std::chrono::steady_clock;

// The bounds a script relies on; the timeouts themselves are a good deal shorter.
constexpr std::chrono::seconds kConnectBound{20};
constexpr std::chrono::seconds kCheckBound{30};
// Past this a run counts as hung and is killed, so that a regression fails instead of
// holding the suite.
constexpr std::chrono::seconds kHung{90};
// What the README promises of a statement: cut after 12 s without an answer. A server that
// stops answering altogether is found a little later, by the watch.
constexpr std::chrono::seconds kReplyPromise{12};
constexpr std::chrono::seconds kFrozenStatementBound{22};

struct Outcome {
    int status = -1;  // -1: killed as hung
    std::string out;
    std::string err;
    Clock::duration took{};
};

std::string Seconds(Clock::duration d) {
    return std::to_string(std::chrono::duration<double>(d).count()) + " s";
}

// zaqctl as a script runs it, in a process of its own: the settings come from the Windows
// directory of the test, the data sources from its odbc.ini.
class SilentServer : public DbTest {
protected:
    Outcome Zaqctl(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), ZAQCTL_PATH);
        ChildOptions options;
        options.out = scratch.file("out");
        options.err = scratch.file("err");
        const Clock::time_point start = Clock::now();
        const pid_t pid = StartChild(std::move(arguments), options);
        Outcome run;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() - start > kHung) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        run.took = Clock::now() - start;
        run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = scratch.read("out");
        run.err = scratch.read("err");
        return run;
    }

    void UseInSettings(const std::string& dataSource, const std::string& user,
                       const std::string& password) {
        dirs.WriteWindowsFile("[DATABASE]\r\nODBC=" + dataSource + "\r\nUSER=" + user +
                              "\r\nPASSWORD=" + password + "\r\n");
        AddSecret(password);
    }

    void AddSourceOnPort(const std::string& name, bool mariadb, int port,
                         const std::string& database = "zaq") {
        const std::string where =
            "127.0.0.1\nPort=" + std::to_string(port) + "\nDatabase=" + database + "\n";
        ini->AddUserSource(name, mariadb ? "Driver=MariaDB Unicode\nServer=" + where
                                         : "Driver=PostgreSQL ANSI\nServername=" + where);
    }

    // A database the test may freeze and change: on PostgreSQL one of its own (dropped at the
    // end), on MariaDB the process's own.
    std::string OwnDatabase(bool mariadb, const std::string& sourceName) {
        if (mariadb) {
            return services.mariadbDatabase;
        }
        const std::string connection = AddPostgresSource(sourceName);
        const std::string database = connection.substr(connection.find("Database=") + 9);
        return database.substr(0, database.find(';'));
    }

    std::string User(bool mariadb) const {
        return mariadb ? services.mariadbUser : services.pgUser;
    }
    std::string Password(bool mariadb) const {
        return mariadb ? services.mariadbPassword : services.pgPassword;
    }

    SettingsDirectories dirs;
    TempDir scratch;
};

// The cases that only wait on the limits take a third of them, and a third of the bounds; the
// cases that run zaqctl as a script runs it, and the reply promise, keep the real ones.
constexpr db::ConnectionLimits kShortLimits{3, 4, std::chrono::milliseconds(5000)};
constexpr std::chrono::seconds Shortened(std::chrono::seconds bound) {
    return bound / 3;
}

class SilentServerAtShortLimits : public SilentServer {
protected:
    void SetUp() override {
        SilentServer::SetUp();
        db::SetConnectionLimitsForTests(kShortLimits);
    }
    void TearDown() override {
        SilentServer::TearDown();
        db::SetConnectionLimitsForTests(db::ConnectionLimits{});
    }
};

// What the README promises: connections give up after 8 s without a login, a statement is cut
// after 12 s on PostgreSQL and on either server after 15 s without an answer.
TEST(ConnectionLimits, TheLimitsInForceAreTheOnesTheReadmePromises) {
    const db::ConnectionLimits& limits = db::CurrentConnectionLimits();
    EXPECT_EQ(limits.loginSeconds, 8u);
    EXPECT_EQ(limits.replySeconds, 12u);
    EXPECT_EQ(limits.silentServer, std::chrono::seconds(15));
}

struct Server {
    const char* name;
    bool mariadb;
};
constexpr Server kServers[] = {{"PostgreSQL", false}, {"MariaDB", true}};

TEST_F(SilentServer, ConnectGivesUpOnAServerThatNeverAnswersOrAHostThatDropsPackets) {
    for (const Server& server : kServers) {
        for (auto mode : {SilentListener::Mode::Accepting, SilentListener::Mode::Unreachable}) {
            const bool accepting = mode == SilentListener::Mode::Accepting;
            SCOPED_TRACE(std::string(server.name) + (accepting ? ", accepting" : ", unreachable"));
            SilentListener listener(mode);
            ASSERT_NE(listener.port(), 0);
            const std::string dsn =
                std::string("zq_silent_") + server.name + (accepting ? "_a" : "_u");
            AddSourceOnPort(dsn, server.mariadb, listener.port());
            UseInSettings(dsn, User(server.mariadb), Password(server.mariadb));

            const Outcome run = Zaqctl({"connect"});
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_LT(run.took, kConnectBound) << Seconds(run.took);
            EXPECT_EQ(run.out, "");
            // The driver's own words follow the error lead.
            EXPECT_EQ(run.err.rfind("zaqctl: Ошибка при подключении к базе данных: При попытке "
                                    "подключения к базе данных произошла ошибка:\n",
                                    0),
                      0u)
                << run.err;
            EXPECT_NE(run.err.find(server.mariadb ? "[ma-" : "timeout expired"), std::string::npos)
                << run.err;
        }
    }
}

TEST_F(SilentServer, CheckEndsWithinHalfAMinuteWhenTheServerNeverAnswers) {
    for (const Server& server : kServers) {
        SCOPED_TRACE(server.name);
        SilentListener listener(SilentListener::Mode::Accepting);
        ASSERT_NE(listener.port(), 0);
        const std::string dsn = std::string("zq_mute_") + server.name;
        AddSourceOnPort(dsn, server.mariadb, listener.port());
        UseInSettings(dsn, User(server.mariadb), Password(server.mariadb));

        const Outcome run = Zaqctl({"check"});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_LT(run.took, kCheckBound) << Seconds(run.took);
        // One login attempt per run: loading's, whose error box is the only one.
        const std::string failed = "zaqctl: Ошибка при подключении к базе данных: ";
        EXPECT_NE(run.err.find(failed), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(failed, run.err.find(failed) + 1), std::string::npos) << run.err;
        EXPECT_EQ(run.out.rfind("Trying to get database type...\nDatabase type: undefined\n", 0),
                  0u)
            << run.out;
        EXPECT_NE(run.err.find(server.mariadb ? "[ma-" : "timeout expired"), std::string::npos)
            << run.err;
    }
}

// The relay freezes at the check's first look at SITE: the report has the steps before it,
// and the run stops on the lost connection instead of failing every later step.
TEST_F(SilentServer, CheckEndsWithinHalfAMinuteWhenTheServerFreezesMidRun) {
    for (const Server& server : kServers) {
        SCOPED_TRACE(server.name);
        const std::string database =
            OwnDatabase(server.mariadb, std::string("zq_freeze_own_") + server.name);
        StallingRelay relay(std::stoi(server.mariadb ? services.mariadbPort : services.pgPort),
                            "'SITE'");
        ASSERT_NE(relay.port(), 0);
        const std::string dsn = std::string("zq_freeze_") + server.name;
        AddSourceOnPort(dsn, server.mariadb, relay.port(), database);
        UseInSettings(dsn, User(server.mariadb), Password(server.mariadb));

        const Outcome run = Zaqctl({"check", "--dry-run"});
        EXPECT_TRUE(relay.stalled());
        EXPECT_TRUE(run.status == 1 || run.status == 2) << run.status << "\n" << run.err;
        EXPECT_LT(run.took, kCheckBound) << Seconds(run.took);
        const std::string type = server.mariadb ? "mysql" : "postgres";
        EXPECT_EQ(run.out.rfind("Trying to get database type...\nDatabase type: " + type, 0), 0u)
            << run.out;
        // Said once, in the report and with the driver's own words.
        EXPECT_NE(run.out.find("\nThe connection to the database was lost: the check "
                               "stopped.\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("Checking complete..."), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(server.mariadb ? "Lost connection" : "The connection has been lost"),
                  std::string::npos)
            << run.err;
    }
}

// The layer underneath: the call that waits on the frozen server returns the driver's error.
TEST_F(SilentServerAtShortLimits, AStatementOnAFrozenServerFailsWithTheDriversError) {
    for (const Server& server : kServers) {
        SCOPED_TRACE(server.name);
        const std::string database = OwnDatabase(server.mariadb, "zq_frozen_own");
        StallingRelay relay(std::stoi(server.mariadb ? services.mariadbPort : services.pgPort),
                            "ZQ_FREEZE");
        ASSERT_NE(relay.port(), 0);
        const std::string dsn = std::string("zq_frozen_") + server.name;
        AddSourceOnPort(dsn, server.mariadb, relay.port(), database);
        UseZaq(dsn, User(server.mariadb), Password(server.mariadb));
        ASSERT_TRUE(ConnectCaptured(false, true));
        ASSERT_EQ(ExecOn(db::ProcessConnectionHandle(), "SELECT 1"), std::nullopt);

        db::StatementHandle statement;
        ASSERT_NE(statement.allocate(db::ProcessConnectionHandle()), SQL_ERROR);
        SQLCHAR sql[] = "SELECT 'ZQ_FREEZE'";
        const Clock::time_point start = Clock::now();
        const SQLRETURN rc = SQLExecDirect(statement.get(), sql, SQL_NTS);
        const Clock::duration took = Clock::now() - start;
        EXPECT_TRUE(relay.stalled());
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_LT(took, Shortened(kFrozenStatementBound)) << Seconds(took);
        EXPECT_NE(db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get())
                      .find(server.mariadb ? "Lost connection" : "The connection has been lost"),
                  std::string::npos)
            << db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get());
    }
}

// A connection left idle for longer than the limit is still there: only a wait is cut short.
TEST_F(SilentServerAtShortLimits, AnIdleConnectionOutlivesTheLimit) {
    AddPostgresSource("zq_idle_pg");
    UseZaq("zq_idle_pg", services.pgUser, services.pgPassword);
    ASSERT_TRUE(ConnectCaptured(true, true));
    std::this_thread::sleep_for(kShortLimits.silentServer + std::chrono::seconds(2));
    EXPECT_EQ(ExecOn(db::ProcessConnectionHandle(), "SELECT 1"), std::nullopt);
}

std::string SleepStatement(bool mariadb, std::chrono::seconds seconds) {
    return std::string(mariadb ? "SELECT SLEEP(" : "SELECT pg_sleep(") +
           std::to_string(seconds.count()) + ")";
}

// A change of a large table takes longer than the reply limit; it is given its time.
TEST_F(SilentServerAtShortLimits, AStatementAllowedToRunLongOutlivesTheLimits) {
    for (const Server& server : kServers) {
        SCOPED_TRACE(server.name);
        const std::string dsn = std::string("zq_long_") + server.name;
        if (server.mariadb) {
            AddMariadbSource(dsn);
        } else {
            AddPostgresSource(dsn);
        }
        UseZaq(dsn, User(server.mariadb), Password(server.mariadb));
        ASSERT_TRUE(ConnectCaptured(false, true));
        db::StatementHandle statement;
        ASSERT_NE(statement.allocate(db::ProcessConnectionHandle()), SQL_ERROR);
        const auto limit =
            std::chrono::duration_cast<std::chrono::seconds>(kShortLimits.silentServer);
        std::string sql = SleepStatement(server.mariadb, limit + std::chrono::seconds(2));
        SQLRETURN rc = SQL_ERROR;
        {
            db::LongStatementAllowance allowance(statement.get());
            rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
        }
        EXPECT_TRUE(db::Succeeded(rc))
            << db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get());
        statement.reset();
        // Afterwards the reply limit holds again.
        ASSERT_NE(statement.allocate(db::ProcessConnectionHandle()), SQL_ERROR);
        rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
        EXPECT_EQ(rc, SQL_ERROR);
    }
}

// An ordinary statement that the server works on for longer than the reply timeout is cut
// there, before it would have ended: psqlODBC hands the query timeout to the server.
// (MariaDB Connector/ODBC has no query timeout; there the silent-server limit holds.)
TEST_F(SilentServer, AStatementIsCutWhenItRunsPastTheReplyTimeout) {
    AddPostgresSource("zq_slow_pg");
    UseZaq("zq_slow_pg", services.pgUser, services.pgPassword);
    ASSERT_TRUE(ConnectCaptured(false, true));
    db::StatementHandle statement;
    ASSERT_NE(statement.allocate(db::ProcessConnectionHandle()), SQL_ERROR);
    const auto sleep = kReplyPromise + std::chrono::seconds(2);
    std::string sql = SleepStatement(false, sleep);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS),
              SQL_ERROR);
    const Clock::duration took = Clock::now() - start;
    EXPECT_LT(took, sleep) << Seconds(took);
    EXPECT_NE(db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get()).find("timeout"),
              std::string::npos)
        << db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get());
}

// A server that freezes while it works on a long statement is found soon after the reply
// limit, not after the hour a long statement may take: another connection gets no answer. At
// the real limits that is within half a minute.
TEST_F(SilentServerAtShortLimits, ALongStatementOnAFrozenServerFailsWithinTwiceTheSilentLimit) {
    for (const Server& server : kServers) {
        SCOPED_TRACE(server.name);
        const std::string database =
            OwnDatabase(server.mariadb, std::string("zq_frozen_long_own_") + server.name);
        std::optional<StallingRelay> relay;
        relay.emplace(std::stoi(server.mariadb ? services.mariadbPort : services.pgPort),
                      "ZQ_FREEZE_LONG");
        ASSERT_NE(relay->port(), 0);
        const std::string dsn = std::string("zq_frozen_long_") + server.name;
        AddSourceOnPort(dsn, server.mariadb, relay->port(), database);
        UseZaq(dsn, User(server.mariadb), Password(server.mariadb));
        ASSERT_TRUE(ConnectCaptured(false, true));

        // Should the watch not cut the wait, the relay lets go of the connection at last.
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex);
            if (!done.wait_for(lock, kHung, [&] { return finished; })) {
                relay.reset();
            }
        });
        db::StatementHandle statement;
        SQLRETURN rc = statement.allocate(db::ProcessConnectionHandle());
        const Clock::time_point start = Clock::now();
        if (rc != SQL_ERROR) {
            SQLCHAR sql[] = "SELECT 'ZQ_FREEZE_LONG'";
            db::LongStatementAllowance allowance(statement.get());
            rc = SQLExecDirect(statement.get(), sql, SQL_NTS);
        }
        const Clock::duration took = Clock::now() - start;
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
        guard.join();
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_LT(took, Shortened(kCheckBound)) << Seconds(took);
        EXPECT_TRUE(relay && relay->stalled());
    }
}

// A server that answers the watch's login with a refusal (its database takes no more
// connections) is working: the long statement is let run to its end, not cut as silent.
TEST_F(SilentServer, ALongStatementRunsOnWhenTheServerRefusesTheWatchALogin) {
    const std::string database = OwnDatabase(false, "zq_full_pg");
    UseZaq("zq_full_pg", services.pgUser, services.pgPassword);
    ASSERT_TRUE(ConnectCaptured(false, true));
    OdbcSession admin(services.PostgresConnectionString("zaq"));
    ASSERT_EQ(admin.error(), "");
    ASSERT_EQ(admin.Exec("alter database " + database + " connection limit 1"), std::nullopt);

    db::StatementHandle statement;
    ASSERT_NE(statement.allocate(db::ProcessConnectionHandle()), SQL_ERROR);
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(db::kSilentServerLimit);
    std::string sql = SleepStatement(false, limit + std::chrono::seconds(3));
    SQLRETURN rc = SQL_ERROR;
    {
        db::LongStatementAllowance allowance(statement.get());
        rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    }
    EXPECT_TRUE(db::Succeeded(rc)) << db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement.get());
    EXPECT_EQ(admin.Exec("alter database " + database + " connection limit -1"), std::nullopt);
}

// A data source's own timeouts win over the program's.
TEST_F(SilentServer, TimeoutsThatAMariadbSourceSetsItselfHold) {
    {
        SCOPED_TRACE("CONN_TIMEOUT=2, unreachable");
        SilentListener listener(SilentListener::Mode::Unreachable);
        ASSERT_NE(listener.port(), 0);
        ini->AddUserSource("zq_own_conn", "Driver=MariaDB Unicode\nServer=127.0.0.1\nPort=" +
                                              std::to_string(listener.port()) +
                                              "\nDatabase=zaq\nCONN_TIMEOUT=2\n");
        UseZaq("zq_own_conn", services.mariadbUser, services.mariadbPassword);
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(ConnectCaptured(false, true));
        const Clock::duration took = Clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(5)) << Seconds(took);
    }
    {
        SCOPED_TRACE("READ_TIMEOUT=3, frozen");
        StallingRelay relay(std::stoi(services.mariadbPort), "ZQ_FREEZE");
        ASSERT_NE(relay.port(), 0);
        ini->AddUserSource("zq_own_read", "Driver=MariaDB Unicode\nServer=127.0.0.1\nPort=" +
                                              std::to_string(relay.port()) +
                                              "\nDatabase=zaq\nREAD_TIMEOUT=3\n");
        UseZaq("zq_own_read", services.mariadbUser, services.mariadbPassword);
        ASSERT_TRUE(ConnectCaptured(false, true));
        db::StatementHandle statement;
        ASSERT_NE(statement.allocate(db::ProcessConnectionHandle()), SQL_ERROR);
        SQLCHAR sql[] = "SELECT 'ZQ_FREEZE'";
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(SQLExecDirect(statement.get(), sql, SQL_NTS), SQL_ERROR);
        const Clock::duration took = Clock::now() - start;
        EXPECT_TRUE(relay.stalled());
        EXPECT_LT(took, std::chrono::seconds(12)) << Seconds(took);
    }
}

}  // namespace
}  // namespace zaq::test
