/*
 * Runs the check command inside the test process against live PostgreSQL and SQLite sources and
 * pins its exit status together with the report text and the message boxes. The connection
 * settings travel through an ini file in a temporary directory that WINDIR names, not through the
 * arguments. A separate ODBC session first loads the fixture script. Within a test the order of
 * runs matters, since a real run changes the tables that the next run sees.
 */
#include <gtest/gtest.h>

#include "DbcheckTestSupport.h"
#include "platform/ProcessInfo.h"
#include "settings/Settings.h"
#include "support/OdbcSession.h"
#include "support/ScriptedPlatform.h"
#include "support/TempDir.h"
#include "zaqctl/DbCommands.h"

namespace zaq::dbcheck {
namespace {

using test::Env;
using test::ReadFixture;

// zaqctl check, run in this process with the settings in a Windows-directory ZAQ.ini.
class CheckCommand : public ::testing::Test {
protected:
    // The settings are process-wide, so they are reset on both sides of a test to keep one test's
    // data source from reaching the next.
    void SetUp() override {
        RecordCommandLine({"zaqctl"});
        ResetGlobalSettings();
    }
    void TearDown() override { ResetGlobalSettings(); }

    // Writes the ini file anew for each call, so a test can change the password between runs, and
    // empties the recorded report and boxes so that what follows sees the output of this call
    // alone.
    int Run(const std::string& dsn, const std::string& user, const std::string& password,
            std::vector<std::string> args) {
        dir.write("ZAQ.ini", "[DATABASE]\r\nODBC=" + dsn + "\r\nUSER=" + user +
                                 "\r\nPASSWORD=" + password + "\r\n");
        platform.report.clear();
        platform.boxes.clear();
        return RunCheckCommand(args);
    }

    zaq::test::TempDir dir;
    // Takes its value from dir, so dir must be declared first; destruction goes the other way and
    // ends windir while dir still exists.
    zaq::test::ScopedEnv windir{"WINDIR", dir.path().c_str()};
    zaq::test::ScriptedPlatform platform;
};

TEST_F(CheckCommand, ExitStatusTellsWhetherSomethingWouldChangeOrWasRefused) {
    if (!*Env("ZAQ_PG_DSN")) {
        GTEST_SKIP() << "ZAQ_PG_DSN is not set: run scripts/services start and "
                        "eval \"$(scripts/services env)\" first";
    }
    const std::string dsn = Env("ZAQ_PG_DSN"), user = Env("ZAQ_PG_USER"),
                      password = Env("ZAQ_PG_PASSWORD");
    zaq::test::OdbcSession session(dsn, user, password);
    ASSERT_EQ(session.error(), "");
    ASSERT_EQ(session.ExecScript(ReadFixture("postgres.sql")), std::nullopt);

    // On the freshly loaded fixture LCODE is still to be added, so the dry run has statements to
    // list and answers 1.
    EXPECT_EQ(Run(dsn, user, password, {"--dry-run"}), 1);
    EXPECT_NE(platform.report.find("-- alter table FILELIST add LCODE VARCHAR(8)\r\n"),
              std::string::npos);
    // Neither loading (its connection report is for --verbose) nor the check shows a box.
    EXPECT_EQ(platform.boxes.size(), 0u);
    // The previous dry run changed nothing, so the status is again 1; the one new box is the
    // connection report.
    EXPECT_EQ(Run(dsn, user, password, {"--dry-run", "--verbose"}), 1);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Подключение к источнику данных!");

    // A real run that carries out its changes answers 0, not 1. The dry run after it depends on
    // those changes: with nothing left to do it also answers 0 and lists no "-- " line.
    EXPECT_EQ(Run(dsn, user, password, {}), 0);
    EXPECT_NE(platform.report.find("Column LCODE has been added to table FILELIST."),
              std::string::npos);
    EXPECT_EQ(Run(dsn, user, password, {"--dry-run"}), 0);
    EXPECT_EQ(platform.report.find("-- "), std::string::npos);
    EXPECT_EQ(Run(dsn, user, password, {}), 0);

    // A type change withheld because it would lose stored values fails the run.
    ASSERT_EQ(session.ExecScript(ReadFixture("postgres.sql")), std::nullopt);
    // Reloading the fixture brings back the old layout, and this second script supplies the stored
    // value that stands in the way of narrowing COD to six characters.
    ASSERT_EQ(session.ExecScript(ReadFixture("postgres-values.sql")), std::nullopt);
    EXPECT_EQ(Run(dsn, user, password, {}), 1);
    EXPECT_NE(platform.report.find("Type of column COD (table SITE) hasn't been changed to "
                                   "VARCHAR(6): 1 row holds a value that would be changed or "
                                   "lost\r\n"),
              std::string::npos);

    // A failed connection has its own status, 2, and the report still opens with the type given as
    // undefined.
    EXPECT_EQ(Run(dsn, user, "wrong" + password, {}), 2);
    EXPECT_TRUE(platform.report.starts_with(
        "Trying to get database type...\r\nDatabase type: undefined\r\n"));
    // An unknown option shares status 2, but the empty report shows that the command stopped
    // before the check wrote a line.
    EXPECT_EQ(Run(dsn, user, password, {"--bogus"}), 2);
    EXPECT_EQ(platform.report, "");
}

TEST_F(CheckCommand, RefusedStatementsGiveStatusOne) {
    if (!*Env("ZAQ_SQLITE_DSN")) {
        GTEST_SKIP() << "ZAQ_SQLITE_DSN is not set: run scripts/services start and "
                        "eval \"$(scripts/services env)\" first";
    }
    zaq::test::OdbcSession session(Env("ZAQ_SQLITE_DSN"), "", "");
    ASSERT_EQ(session.error(), "");
    ASSERT_EQ(session.ExecScript(ReadFixture("sqlite.sql")), std::nullopt);
    EXPECT_EQ(Run(Env("ZAQ_SQLITE_DSN"), "", "", {}), 1);
    EXPECT_TRUE(platform.report.ends_with("\r\nChecking complete..."));
    // Each refusal names its statement for a console; the window shows the driver's words.
    int refusals = 0;
    for (const MessageBoxRequest& box : platform.boxes) {
        if (box.icon != MessageIcon::Warning) {
            continue;  // the connection report
        }
        ++refusals;
        EXPECT_FALSE(box.text.empty());
        // rfind with position 0 matches at the start alone, so this is a prefix test. The last
        // alternative admits a statement text that begins with SQL instead of a DDL verb.
        EXPECT_TRUE(box.statement.rfind("alter table ", 0) == 0 ||
                    box.statement.rfind("create index ", 0) == 0 ||
                    box.statement.rfind("drop index ", 0) == 0 ||
                    box.statement.rfind("SQL", 0) == 0)
            << box.statement;
    }
    // Without this count the loop would pass even if no warning box had been shown.
    EXPECT_GT(refusals, 0);
}

}  // namespace
}  // namespace zaq::dbcheck
