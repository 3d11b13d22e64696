/*
 * Pins what the check does when its connection cannot be opened: it still walks through the whole
 * list of indexes and returns a summary of zeros. An ODBC sandbox with nothing defined makes the
 * connection fail, and a scripted platform records the report and the boxes. The same expectations
 * serve a real run and a dry run, since without a connection neither has statements to send or
 * list.
 */
#include <gtest/gtest.h>

#include "dbcheck/CheckDatabase.h"
#include "settings/Settings.h"
#include "support/OdbcSandbox.h"
#include "support/ScriptedPlatform.h"

namespace zaq::dbcheck {
namespace {

// Word for word what the pane holds after a run that finds no connection.
constexpr char kReportWithoutConnection[] =
    "Trying to get database type...\r\n"
    "Database type: undefined\r\n"
    "\r\n"
    "Checking indexes...\r\n"
    "\r\n"
    "Checking index IX_ARRIVAL (table: ARRIVAL)\r\n"
    "Trying to create index IX_ARRIVAL (table: ARRIVAL)\r\n"
    "Checking index IX_CALIBRATION (table: CALIBRATION)\r\n"
    "Trying to create index IX_CALIBRATION (table: CALIBRATION)\r\n"
    "Checking index IX_EVENTLIST (table: EVENTLIST)\r\n"
    "Trying to create index IX_EVENTLIST (table: EVENTLIST)\r\n"
    "Checking index IX_EVENT_STA (table: EVENTLIST)\r\n"
    "Trying to create index IX_EVENT_STA (table: EVENTLIST)\r\n"
    "Checking index IX_FILELIST (table: FILELIST)\r\n"
    "Trying to create index IX_FILELIST (table: FILELIST)\r\n"
    "Checking index IX_FILELIST_ZAQ (table: FILELIST)\r\n"
    "Trying to create index IX_FILELIST_ZAQ (table: FILELIST)\r\n"
    "Checking index IX_FILELIST_ZAQ_SHORT (table: FILELIST)\r\n"
    "Trying to create index IX_FILELIST_ZAQ_SHORT (table: FILELIST)\r\n"
    "Checking index IX_TEND (table: FILELIST)\r\n"
    "Trying to create index IX_TEND (table: FILELIST)\r\n"
    "Checking index IX_TBEGIN_TEND (table: FILELIST)\r\n"
    "Trying to create index IX_TBEGIN_TEND (table: FILELIST)\r\n"
    "Checking index IX_TBEGINTEND (table: FILELIST)\r\n"
    "Trying to create index IX_TBEGINTEND (table: FILELIST)\r\n"
    "Checking index IX_ORIGIN (table: ORIGIN)\r\n"
    "Trying to create index IX_ORIGIN (table: ORIGIN)\r\n"
    "Checking index IX_SITE (table: SITE)\r\n"
    "Trying to create index IX_SITE (table: SITE)\r\n"
    "Checking index IX_SITECHAN (table: SITECHAN)\r\n"
    "Trying to create index IX_SITECHAN (table: SITECHAN)\r\n"
    "\r\n"
    "Checking complete...";

// A connection that was allocated but never opened: the run's own Connect fails with its
// error box, and every later step finds no connection.
TEST(CheckDatabaseWithoutConnection, FailedConnectShowsItsErrorOnceAndTheRunGoesOn) {
    // No drivers and no data sources.
    test::OdbcSandbox odbc;
    odbc.Define({}, {});
    ResetGlobalSettings();
    // The name matches no defined source, so the connection fails at the lookup and the user and
    // password are never put to a server.
    GlobalSettings().dataSource = "ZAQ_NO_SUCH_SOURCE";
    GlobalSettings().user = "ZAQ";
    GlobalSettings().password = "SECRET_WORD";

    test::ScriptedPlatform platform;
    // Both passes share one platform, so its report and boxes are emptied each time; otherwise the
    // second pass would also see the first one's box.
    for (bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        platform.report.clear();
        platform.boxes.clear();
        CheckSummary summary = CheckDatabase({.dryRun = dryRun});
        // Each "Trying to create" line is followed directly by the next check, without the "hasn't
        // been found" and "hasn't been created" lines that a connected run writes.
        EXPECT_EQ(platform.report, kReportWithoutConnection);
        // One box in total, from the failed connection. The steps after it must stay silent, or
        // the user would face a box for each index.
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].caption, "Ошибка при подключении к базе данных");
        // The password set above must not turn up in the text shown to the user.
        EXPECT_EQ(platform.boxes[0].text.find("SECRET_WORD"), std::string::npos);
        EXPECT_FALSE(summary.connected);
        EXPECT_EQ(summary.statements, 0);
        EXPECT_EQ(summary.refused, 0);
        // Zero here means that the catalogue was not even asked, which is different from asking
        // and getting no rows.
        EXPECT_EQ(summary.catalogueCalls, 0);
        // The type is set by the run itself, so a failed connection must leave it undefined and
        // not at some earlier value.
        EXPECT_EQ(CurrentDatabaseType(), DatabaseType::Undefined);
    }
    ResetGlobalSettings();
}

}  // namespace
}  // namespace zaq::dbcheck
