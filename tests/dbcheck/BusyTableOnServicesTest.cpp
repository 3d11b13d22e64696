#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DbcheckTestSupport.h"
#include "ServicesBackend.h"
#include "ZaqctlRun.h"
#include "db/ConnectionTimeouts.h"
#include "support/OdbcSession.h"

namespace zaq::dbcheck {
namespace {

using test::Backend;
using test::Count;
using test::Env;
using test::Seconds;
using test::ZaqctlRun;
using zaq::test::OdbcSession;
using Clock = std::chrono::steady_clock;

constexpr auto kLockWait = std::chrono::seconds(db::kLockWaitSeconds);

// What the server says of a session whose ALTER TABLE FILELIST waits for the table's lock.
std::string AlterWaitingQuery(const Backend& b) {
    if (b.type == DatabaseType::Postgres) {
        return "select count(*) from pg_stat_activity where wait_event_type = 'Lock' and "
               "query like 'alter table FILELIST%'";
    }
    return "select count(*) from information_schema.PROCESSLIST where STATE like 'Waiting for "
           "table metadata lock%' and INFO like 'alter table FILELIST%'";
}

class BusyTable : public test::OnServices {};

// A session of ZAQ reads FILELIST in an open transaction while the check runs: the check's
// changes of FILELIST give up after the lock wait, are reported as not done, and the rest
// of the database is checked; a query of a third session waits no longer than that.
TEST_P(BusyTable, ChangesOfATableThatAnotherSessionHoldsGiveUpSoonAndTheCheckGoesOn) {
    const Backend& b = GetParam();
    OdbcSession holder(Env(b.dsnVariable), Env(b.userVariable), Env(b.passwordVariable));
    ASSERT_EQ(holder.error(), "");
    ASSERT_EQ(holder.Exec("begin"), std::nullopt);
    ASSERT_EQ(holder.QueryNumber("select count(*) from FILELIST"), 0);

    ZaqctlRun zaqctl(Env(b.dsnVariable), Env(b.userVariable), Env(b.passwordVariable));
    zaqctl.Start({"check"});

    // Once the check's ALTER waits, an ordinary query of FILELIST queues behind it.
    OdbcSession other(Env(b.dsnVariable), Env(b.userVariable), Env(b.passwordVariable));
    ASSERT_EQ(other.error(), "");
    // So that a check that waits for ever cannot hold this test too.
    ASSERT_EQ(other.Exec(b.type == DatabaseType::Postgres ? "set lock_timeout = '30s'"
                                                          : "set session lock_wait_timeout = 30"),
              std::nullopt);
    const Clock::time_point looking = Clock::now();
    while (session->QueryNumber(AlterWaitingQuery(b)) < 1 &&
           Clock::now() - looking < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Clock::time_point asked = Clock::now();
    EXPECT_EQ(other.QueryNumber("select count(*) from FILELIST"), 0);
    const Clock::duration waited = Clock::now() - asked;
    EXPECT_LT(waited, kLockWait + std::chrono::seconds(3)) << Seconds(waited);

    const ZaqctlRun::Outcome run = zaqctl.Wait(std::chrono::seconds(120));
    EXPECT_EQ(holder.Exec("commit"), std::nullopt);
    EXPECT_EQ(run.status, 1) << run.err;
    // One wait for FILELIST, then the run goes on without waiting again.
    EXPECT_LT(run.took, 2 * kLockWait + std::chrono::seconds(20)) << Seconds(run.took);

    const std::string inUse = ": the table is in use by another session\n";
    EXPECT_NE(run.out.find("Column LCODE hasn't been added to table FILELIST" + inUse),
              std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find("Type of column CALPER (table FILELIST) hasn't been changed to " +
                     std::string(b.type == DatabaseType::Postgres ? "FLOAT" : "DOUBLE") + inUse),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Index IX_TEND (table: FILELIST) hasn't been created" + inUse),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Count(run.out, inUse), 9) << run.out;
    // Not a lost connection: the other tables are checked and changed.
    EXPECT_EQ(run.out.find("connection to the database was lost"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Column UNDERGROUND has been added to table SITE."), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Index IX_SITECHAN (table: SITECHAN) has been created\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with("Checking complete...\n")) << run.out;
    EXPECT_EQ(ColumnsOf("FILELIST").count("LCODE"), 0u);

    // With the session gone the next run makes the changes.
    const ZaqctlRun::Outcome again = zaqctl.Run({"check"}, std::chrono::seconds(120));
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(ColumnsOf("FILELIST").count("LCODE"), 1u);
}

// Another session holds FILELIST against readers too (PostgreSQL's LOCK TABLE, MariaDB's
// LOCK TABLES ... WRITE): the count that must come before FOFF's type change gives up after
// the lock wait as the changes do, in a dry run as well, and is reported the same way.
TEST_P(BusyTable, ACountOfATableThatAnotherSessionLocksGivesUpSoonAndIsReportedAsInUse) {
    const Backend& b = GetParam();
    const bool postgres = b.type == DatabaseType::Postgres;
    // Text to INT is changed only after a count of the values it would not keep.
    ASSERT_EQ(session->Exec(postgres ? "alter table FILELIST alter column FOFF type varchar(20)"
                                     : "alter table FILELIST modify FOFF varchar(20)"),
              std::nullopt);
    OdbcSession holder(Env(b.dsnVariable), Env(b.userVariable), Env(b.passwordVariable));
    ASSERT_EQ(holder.error(), "");
    if (postgres) {
        ASSERT_EQ(holder.Exec("begin"), std::nullopt);
        ASSERT_EQ(holder.Exec("lock table FILELIST in access exclusive mode"), std::nullopt);
    } else {
        ASSERT_EQ(holder.Exec("lock tables FILELIST write"), std::nullopt);
    }

    ZaqctlRun zaqctl(Env(b.dsnVariable), Env(b.userVariable), Env(b.passwordVariable));
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "check");
        const ZaqctlRun::Outcome run =
            zaqctl.Run(dryRun ? std::vector<std::string>{"check", "--dry-run"}
                              : std::vector<std::string>{"check"},
                       std::chrono::seconds(120));
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        const std::string inUse = "the table is in use by another session";
        EXPECT_NE(run.out.find(dryRun ? "-- not run (" + inUse + "): "
                                      : "Type of column FOFF (table FILELIST) hasn't been "
                                        "changed to INT: " +
                                            inUse + "\n"),
                  std::string::npos)
            << run.out;
        // No box of the driver's lock timeout: the report line says it.
        EXPECT_EQ(run.err.find("lock"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("connection to the database was lost"), std::string::npos)
            << run.out;
        EXPECT_TRUE(run.out.ends_with("Checking complete...\n")) << run.out;
    }
    EXPECT_EQ(holder.Exec(postgres ? "commit" : "unlock tables"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Servers, BusyTable,
                         ::testing::Values(test::PostgresBackend(), test::MariaDbBackend()));

}  // namespace
}  // namespace zaq::dbcheck
