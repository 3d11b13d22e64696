/*
 * Runs the whole database check against each configured DBMS and compares the outcome with a
 * hand-made catalogue. A test calls CheckDatabase, then reads the result from three sides: the
 * summary it returns, the report and boxes caught by the scripted platform, and the DBMS's own
 * catalogue read through a separate session. Backends that refuse to alter columns or drop indexes
 * take a second set of expectations. Further cases cover repeated runs, dry runs, missing tables,
 * a namesake table in another schema and a connection left on another database.
 */
#include <gtest/gtest.h>
#include <sql.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "CatalogueFixture.h"
#include "DbcheckTestSupport.h"
#include "ServicesBackend.h"
#include "db/ProcessConnection.h"
#include "dbcheck/Catalogue.h"
#include "dbcheck/CheckDatabase.h"
#include "platform/ProcessInfo.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"
#include "support/OdbcSession.h"
#include "support/ScriptedPlatform.h"

namespace zaq::dbcheck {
namespace {

using test::Backend;
using test::Columns;
using test::Count;
using test::Env;
using test::Indexes;
using test::IndexFacts;
using test::kBackends;
using test::PostgresColumns;
using test::ReadFixture;
using test::SqliteColumns;
using test::SqliteIndexes;
using zaq::test::OdbcSession;

// The report of a run on a database that already matches both catalogues.
std::string MatchingReport(const char* logWord) {
    // Columns that already match leave no line, so the text goes straight from the type to the
    // indexes. For an index IX_A on table T the loop adds "Checking index IX_A (table: T)" and
    // "Index IX_A (table: T) has been found". The order is that of the hand-made catalogue, so
    // comparing whole reports also pins the order of the checks.
    std::string report = "Trying to get database type...\r\nDatabase type: ";
    report += logWord;
    report += "\r\n\r\nChecking indexes...\r\n\r\n";
    for (const test::FixtureIndex& e : test::ExpectedCatalogue().indexes) {
        std::string names = e.index + " (table: " + e.table + ")";
        report += "Checking index " + names + "\r\nIndex " + names + " has been found\r\n";
    }
    return report + "\r\nChecking complete...";
}

// Each case of the first run looks at one part of what the run did: the DBMS's own catalogue
// tells what it did, and the hand-made copy of the specified layout what it should have done.
class CheckDatabaseOnServices : public test::OnServices {
protected:
    // The type words of this DBMS, as the hand-made catalogue gives them.
    std::string FloatingWord() const {
        // The word is taken from a fixed position, so entry 1 of the hand-made catalogue must stay
        // a floating-point column, just as entry 10 below must stay a date and time column.
        return test::ExpectedCatalogue().columns[1].TypeOn(GetParam().type);
    }
    std::string DateTimeWord() const {
        return test::ExpectedCatalogue().columns[10].TypeOn(GetParam().type);
    }
};

TEST_P(CheckDatabaseOnServices, FirstRunConnectsAndReportsTheDatabaseTypeItFound) {
    const Backend& b = GetParam();
    zaq::test::ScriptedPlatform platform;
    CheckSummary first = CheckDatabase();
    EXPECT_TRUE(first.connected);
    // The recognised type stays readable after the run, although the run closes its connection.
    EXPECT_EQ(CurrentDatabaseType(), b.type);
    // rfind from position 0 returns 0 only when the report begins with this text, so nothing may
    // be written ahead of the type.
    EXPECT_EQ(platform.report.rfind("Trying to get database type...\r\nDatabase type: " +
                                        std::string(b.logWord) + "\r\n",
                                    0),
              0u);
}

TEST_P(CheckDatabaseOnServices, FirstRunGivesEveryCatalogueColumnItsType) {
    const Backend& b = GetParam();
    zaq::test::ScriptedPlatform platform;
    (void)CheckDatabase();
    // SQLite refuses the type changes: these keep the fixture's types.
    const std::map<std::pair<std::string, std::string>, std::string> keptBySqlite = {
        {{"FILELIST", "CALPER"}, "INT"},
        {{"SITE", "COD"}, "VARCHAR(4)"},
        {{"SITE", "ONDATE"}, "DATE"},
        {{"ORIGIN", "COMMENTS"}, "VARCHAR(80)"},
    };
    for (const test::FixtureColumn& e : test::ExpectedCatalogue().columns) {
        SCOPED_TRACE(e.table + "." + e.column);
        Columns present = ColumnsOf(e.table);
        // Stops the test before the lookups below, because operator[] would insert an empty entry
        // for a missing column and blur the cause of the failure.
        ASSERT_TRUE(present.count(e.column));
        auto kept = keptBySqlite.find({e.table, e.column});
        // The list of kept types counts only where alterations are refused. Elsewhere the same
        // four columns must have reached the catalogue's type, for example SITE.COD no longer
        // VARCHAR(4).
        if (!b.altersAndDrops && kept != keptBySqlite.end()) {
            EXPECT_EQ(present[e.column], kept->second);
        } else {
            EXPECT_EQ(present[e.column], e.TypeOn(b.type));
        }
    }
}

TEST_P(CheckDatabaseOnServices, FirstRunGivesEveryCatalogueIndexItsColumns) {
    const Backend& b = GetParam();
    zaq::test::ScriptedPlatform platform;
    (void)CheckDatabase();
    for (const test::FixtureIndex& e : test::ExpectedCatalogue().indexes) {
        SCOPED_TRACE(e.index);
        Indexes present = IndexesOf(e.table);
        ASSERT_TRUE(present.count(e.index));
        const IndexFacts& facts = present[e.index];
        // IX_ORIGIN, IX_SITE and IX_EVENT_STA are reported as found, not created, so the run must
        // leave them as the fixture made them. Their columns are therefore spelled out here and
        // not taken from the catalogue.
        if (e.index == "IX_ORIGIN") {
            EXPECT_TRUE(facts.unique);
            EXPECT_EQ(facts.columns, (std::vector<std::string>{"EVENTID", "ORID"}));
        } else if (e.index == "IX_SITE") {
            EXPECT_EQ(facts.columns,
                      (std::vector<std::string>{"STA", "NINDEX", "ELEV", "LAT", "LON"}));
        } else if (e.index == "IX_EVENT_STA") {
            EXPECT_EQ(facts.columns, (std::vector<std::string>{"TBEGIN", "STA"}));
        } else if (e.index == "IX_SITECHAN" && !b.altersAndDrops) {
            // Replacing this index starts with a drop. Where the drop is refused, the fixture's
            // index stays with its two columns in their old order.
            EXPECT_EQ(facts.columns, (std::vector<std::string>{"NINDEX", "STA"}));
        } else {
            EXPECT_FALSE(facts.unique);
            // Vectors are compared element by element, so the order of the columns counts as well
            // as their names.
            EXPECT_EQ(facts.columns, e.columns);
        }
    }
}

TEST_P(CheckDatabaseOnServices, FirstRunLeavesUniqueAndPrimaryKeyIndexesAloneAndUnreported) {
    zaq::test::ScriptedPlatform platform;
    (void)CheckDatabase();
    const std::string& report = platform.report;
    Indexes site = IndexesOf("SITE");
    Indexes origin = IndexesOf("ORIGIN");
    Indexes arrival = IndexesOf("ARRIVAL");
    EXPECT_TRUE(site.count("UQ_SITE_NINDEX"));
    EXPECT_TRUE(arrival.count("{A1B2-C3}"));
    // The primary keys, whatever the DBMS calls them.
    for (Indexes* table : {&origin, &arrival}) {
        // Looks for a unique index on a single key column and ignores its name. One lambda serves
        // both tables, which is why it accepts either ORID or ARID.
        EXPECT_TRUE(std::any_of(table->begin(), table->end(), [](const auto& i) {
            return i.second.unique && i.second.columns.size() == 1 &&
                   (i.second.columns[0] == "ORID" || i.second.columns[0] == "ARID");
        }));
    }
    // The report must not mention these indexes even as checked, which shows that the run passes
    // over them instead of considering and keeping them.
    EXPECT_EQ(report.find("{A1B2-C3}"), std::string::npos);
    EXPECT_EQ(report.find("UQ_SITE_NINDEX"), std::string::npos);
}

TEST_P(CheckDatabaseOnServices, FirstRunDropsStrayIndexesWhereTheDatabaseAllowsDrops) {
    const Backend& b = GetParam();
    zaq::test::ScriptedPlatform platform;
    (void)CheckDatabase();
    Indexes site = IndexesOf("SITE");
    Indexes origin = IndexesOf("ORIGIN");
    Indexes eventList = IndexesOf("EVENTLIST");
    EXPECT_EQ(site.count("IX_OLD"), b.altersAndDrops ? 0u : 1u);
    // The lookup key is in upper case, although the report spells this index Ix Old.
    EXPECT_EQ(eventList.count("IX OLD"), b.altersAndDrops ? 0u : 1u);
    for (int n = 1; n <= 17; ++n) {
        // Numbers below ten get a leading zero, so the names run from IX_STRAY01 to IX_STRAY17. A
        // run of this length shows that dropping one index does not make the check lose its place
        // among the rest.
        std::string stray = "IX_STRAY" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        EXPECT_EQ(origin.count(stray), b.altersAndDrops ? 0u : 1u) << stray;
    }
}

TEST_P(CheckDatabaseOnServices, FirstRunReportsTheColumnsAddedAndTheIndexesCreatedAndFound) {
    zaq::test::ScriptedPlatform platform;
    (void)CheckDatabase();
    const std::string& report = platform.report;
    EXPECT_NE(report.find("Column LCODE has been added to table FILELIST.\r\nType: VARCHAR(8)\r\n"),
              std::string::npos);
    // The type word differs between DBMSs, so the expected line is built from the catalogue's word
    // for the backend under test.
    EXPECT_NE(report.find("Column ML has been added to table ARRIVAL.\r\nType: " + FloatingWord() +
                          "\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Index IX_TBEGINTEND (table: FILELIST) has been created\r\n"),
              std::string::npos);
    // These three exist before the run. The "Checking" line must be followed at once by the
    // "found" line, with no drop or creation in between.
    for (const char* found : {"IX_SITE (table: SITE)", "IX_ORIGIN (table: ORIGIN)",
                              "IX_EVENT_STA (table: EVENTLIST)"}) {
        EXPECT_NE(report.find(std::string("Checking index ") + found + "\r\nIndex " + found +
                              " has been found\r\n"),
                  std::string::npos)
            << found;
    }
    EXPECT_TRUE(report.ends_with("\r\nChecking complete..."));
}

// SQLite refuses the ALTER and DROP forms of Undefined: the run warns instead.
TEST_P(CheckDatabaseOnServices, FirstRunReportsEachTypeChangeAndDropOrWarnsThatTheyWereRefused) {
    const Backend& b = GetParam();
    zaq::test::ScriptedPlatform platform;
    CheckSummary first = CheckDatabase();
    const std::string& report = platform.report;
    // Kept supplies the spelling that the report is expected to show for a name read from the
    // database. PostgreSQL, for one, holds this index as ix_old.
    const std::string ixOld = Kept("IX_OLD") + " (table: SITE)";
    if (b.altersAndDrops) {
        // The message after << is evaluated only when the expectation fails, that is when there is
        // at least one box, so front() is not called on an empty list.
        EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
        EXPECT_EQ(first.refused, 0);
        EXPECT_NE(report.find("Type of column CALPER (table FILELIST) has been changed to " +
                              FloatingWord() + "\r\n"),
                  std::string::npos);
        EXPECT_NE(report.find("Type of column ONDATE (table SITE) has been changed to " +
                              DateTimeWord() + "\r\n"),
                  std::string::npos);
        EXPECT_NE(report.find("Trying to drop index " + ixOld + "\r\nIndex " + ixOld +
                              " has been dropped\r\n"),
                  std::string::npos);
        EXPECT_NE(report.find("Index Ix Old (table: EVENTLIST) has been dropped\r\n"),
                  std::string::npos);
        // The drop names the index as the database reported it.
        const std::string reported = Kept("IX_SITECHAN") + " (table: SITECHAN)";
        // Pins the whole replacement as one block: the outdated index is dropped under the
        // database's spelling, then reported as not found, then created under the catalogue's
        // spelling. The creation has to come last because both indexes bear the same name.
        EXPECT_NE(report.find("Checking index IX_SITECHAN (table: SITECHAN)\r\n"
                              "Trying to drop index " +
                              reported + "\r\nIndex " + reported +
                              " has been dropped\r\n"
                              "Index IX_SITECHAN (table: SITECHAN) hasn't been found\r\n"
                              "Trying to create index IX_SITECHAN (table: SITECHAN)\r\n"
                              "Index IX_SITECHAN (table: SITECHAN) has been created\r\n"),
                  std::string::npos);
        // IX_OLD, 17 strays, "Ix Old" and the old IX_SITECHAN.
        EXPECT_EQ(Count(report, " has been dropped\r\n"), 20);
    } else {
        ASSERT_FALSE(platform.boxes.empty());
        EXPECT_EQ(platform.boxes[0].caption, ProgramName());
        EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Warning);
        EXPECT_GT(first.refused, 0);
        // A refused type change leaves no line in the report; it shows in the boxes and in the
        // count of refusals.
        EXPECT_EQ(report.find("Type of column"), std::string::npos);
        // A refused drop, unlike a refused type change, does get a line of its own in the report.
        EXPECT_NE(report.find("Trying to drop index " + ixOld + "\r\nCouldn't drop index " + ixOld +
                              "\r\n"),
                  std::string::npos);
        EXPECT_EQ(Count(report, " has been dropped\r\n"), 0);
    }
}

// Again, without a Connect in between: the run opens its own connection.
TEST_P(CheckDatabaseOnServices, SecondRunFindsNothingToDo) {
    const Backend& b = GetParam();
    zaq::test::ScriptedPlatform platform;
    (void)CheckDatabase();
    // The first run is only preparation. Its output is discarded so that the expectations below
    // speak of the second run alone.
    platform.report.clear();
    platform.boxes.clear();
    CheckSummary second = CheckDatabase();
    EXPECT_TRUE(second.connected);
    // Holds for each backend: added columns are there by now, and a type change refused again is
    // not written to the report.
    EXPECT_EQ(platform.report.find("Column "), std::string::npos);
    EXPECT_EQ(platform.report.find("Type of column"), std::string::npos);
    if (b.altersAndDrops) {
        // Comparing the whole text also rules out unexpected extra lines, which a search for
        // single phrases would miss.
        EXPECT_EQ(platform.report, MatchingReport(b.logWord));
        EXPECT_TRUE(platform.boxes.empty());
        EXPECT_EQ(second.statements, 0);
        EXPECT_EQ(second.refused, 0);
        // Every column in one call, each of the seven tables' indexes in one.
        EXPECT_EQ(second.catalogueCalls, 1 + 7);
    } else {
        for (const test::FixtureIndex& e : test::ExpectedCatalogue().indexes) {
            if (e.index == "IX_SITECHAN") {
                continue;  // its drop is refused, so it still has too few columns
            }
            std::string names = e.index + " (table: " + e.table + ")";
            EXPECT_NE(platform.report.find("Checking index " + names + "\r\nIndex " + names +
                                           " has been found\r\n"),
                      std::string::npos)
                << names;
        }
    }
}

TEST_P(CheckDatabaseOnServices, MissingTablesShowTheStatementErrorBoxAndTheRunGoesOn) {
    // The choice of tables matters: the index of CALIBRATION is checked early and that of SITECHAN
    // last. Together they show that a failure neither stops the run from going on to the next
    // index nor keeps it from writing its closing line.
    ASSERT_EQ(session->Exec("drop table CALIBRATION"), std::nullopt);
    ASSERT_EQ(session->Exec("drop table SITECHAN"), std::nullopt);
    zaq::test::ScriptedPlatform platform;
    CheckSummary summary = CheckDatabase();
    const std::string& report = platform.report;

    EXPECT_GT(summary.refused, 0);
    ASSERT_FALSE(platform.boxes.empty());
    for (const MessageBoxRequest& box : platform.boxes) {
        EXPECT_EQ(box.caption, ProgramName());
        EXPECT_EQ(box.icon, MessageIcon::Warning);
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_FALSE(box.text.empty());
    }
    EXPECT_EQ(report.find("Column LCODE has been added to table SITECHAN"), std::string::npos);
    // FILELIST still gets its new column, so a missing table costs only the changes meant for that
    // table.
    EXPECT_NE(report.find("Column LCODE has been added to table FILELIST"), std::string::npos);
    // The block ends with the next index's "Checking" line, which proves that the run moved on
    // directly after the failed creation.
    EXPECT_NE(report.find("Checking index IX_CALIBRATION (table: CALIBRATION)\r\n"
                          "Index IX_CALIBRATION (table: CALIBRATION) hasn't been found\r\n"
                          "Trying to create index IX_CALIBRATION (table: CALIBRATION)\r\n"
                          "Index IX_CALIBRATION (table: CALIBRATION) hasn't been created\r\n"
                          "Checking index IX_EVENTLIST (table: EVENTLIST)\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Index IX_SITECHAN (table: SITECHAN) hasn't been created\r\n"
                          "\r\nChecking complete..."),
              std::string::npos);
}

TEST_P(CheckDatabaseOnServices, DryRunReadsEverythingListsItsStatementsAndChangesNothing) {
    const Backend& b = GetParam();
    zaq::test::ScriptedPlatform platform;
    CheckSummary dry = CheckDatabase({.dryRun = true});
    const std::string& report = platform.report;

    EXPECT_TRUE(platform.boxes.empty());
    // Statements are listed and not sent, so nothing can be refused, even on a DBMS that would
    // turn some of them down.
    EXPECT_EQ(dry.refused, 0);
    // A dry run changes nothing, so nothing is read twice.
    EXPECT_EQ(dry.catalogueCalls, 1 + 7);
    EXPECT_GT(dry.statements, 0);
    EXPECT_NE(report.find("-- alter table FILELIST add LCODE VARCHAR(8)\r\n"), std::string::npos);
    // Names taken from the catalogue stand unquoted in the statement, in contrast to the names
    // read from the database further down.
    EXPECT_NE(
        report.find("Trying to create index IX_TBEGINTEND (table: FILELIST)\r\n"
                    "-- create index IX_TBEGINTEND on FILELIST(STA,CH,TBEGIN,TEND,LCODE)\r\n"),
        std::string::npos);
    // Names read from the database are always quoted.
    const std::string dropOld =
        b.type == DatabaseType::Postgres ? "-- drop index \"public\".\"ix_old\"\r\n"
        : b.type == DatabaseType::MySql  ? "-- drop index `IX_OLD` on SITE\r\n"
                                         : "-- drop index \"IX_OLD\" on SITE\r\n";
    // The report line uses the name as the database spells it, and the statement must follow on
    // the very next line.
    EXPECT_NE(
        report.find("Trying to drop index " + Kept("IX_OLD") + " (table: SITE)\r\n" + dropOld),
        std::string::npos);
    // PostgreSQL names the schema and no table, MySQL uses backticks and the table, and the
    // remaining form uses double quotes and the table. The mixed case and the space in this name
    // make the quotes necessary: without them the statement would not name this index.
    const std::string dropQuoted =
        b.type == DatabaseType::Postgres ? "-- drop index \"public\".\"Ix Old\""
        : b.type == DatabaseType::MySql  ? "-- drop index `Ix Old` on EVENTLIST"
                                         : "-- drop index \"Ix Old\" on EVENTLIST";
    EXPECT_NE(report.find(dropQuoted + "\r\n"), std::string::npos);
    for (const char* done :
         {"has been added", "has been changed", "has been dropped", "has been created"}) {
        // A dry run may say what it is trying to do, but none of the phrases that claim a finished
        // change may appear.
        EXPECT_EQ(report.find(done), std::string::npos) << done;
    }
    EXPECT_EQ(report.find("Couldn't"), std::string::npos);

    // Asks the DBMS itself, independently of the report, about one change of each kind: a column
    // not added, an index not dropped and an index not created.
    EXPECT_FALSE(ColumnsOf("FILELIST").count("LCODE"));
    EXPECT_TRUE(IndexesOf("SITE").count("IX_OLD"));
    EXPECT_FALSE(IndexesOf("FILELIST").count("IX_TEND"));

    // Only a real run whose changes all go through can leave a database that matches. Where
    // alterations and drops are refused, a later dry run would list them again.
    if (b.altersAndDrops) {
        (void)CheckDatabase();
        platform.report.clear();
        CheckSummary after = CheckDatabase({.dryRun = true});
        EXPECT_EQ(after.statements, 0);
        EXPECT_EQ(platform.report, MatchingReport(b.logWord));
    }
}

// The run ends with its connection closed: the handle takes no statement, and the server
// holds no session of the check's beyond the test's own (in this test's database: others run
// beside it).
TEST_P(CheckDatabaseOnServices, RunEndsDisconnected) {
    const Backend& b = GetParam();
    // Each query counts the sessions of the test user in the current database. The null pointer
    // for the other backend skips the session count and leaves the handle test alone to decide.
    const char* sessions =
        b.type == DatabaseType::Postgres
            ? "select count(*) from pg_stat_activity where usename = 'zaq' and datname = "
              "current_database()"
        : b.type == DatabaseType::MySql
            ? "select count(*) from information_schema.PROCESSLIST where USER = 'zaq' and DB = "
              "database()"
            : nullptr;
    // Taken before the check starts, so the count already includes the test's own session and
    // serves as the value to return to.
    const std::string before = sessions ? Value(sessions) : "";
    zaq::test::ScriptedPlatform platform;
    EXPECT_TRUE(CheckDatabase().connected);

    SQLHSTMT statement = SQL_NULL_HSTMT;
    // SQL_ERROR is the telling answer: the connection handle is still valid but not connected. A
    // null or freed handle would be expected to give SQL_INVALID_HANDLE instead.
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, db::ProcessConnectionHandle(), &statement),
              SQL_ERROR);
    if (sessions) {
        // The server notices a closed session a moment later.
        std::string now = Value(sessions);
        // Waits at most 50 times 100 ms, about five seconds, and stops as soon as the count is
        // back to its starting value.
        for (int i = 0; i < 50 && now != before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = Value(sessions);
        }
        EXPECT_EQ(now, before);
    }
}

// The backend's name becomes the end of the test's name, so it must be unique and made of letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Services, CheckDatabaseOnServices, ::testing::ValuesIn(kBackends),
                         [](const auto& test) { return std::string(test.param.name); });

// A schema that sorts before the connection's own holds a table of the same name, already in
// the wanted form: the check must judge and change the connection's own table, not be misled.
class OtherSchemaOnServices : public test::OnServices {
protected:
    // The schema is removed before the base class's tear-down because the statement needs the
    // session. The session may be null, and the result of the statement is ignored so that
    // cleaning up does not fail the test.
    void TearDown() override {
        if (session) {
            session->Exec("drop schema if exists aarchive cascade");
        }
        OnServices::TearDown();
    }
};

TEST_P(OtherSchemaOnServices, ATableOfTheSameNameInAnotherSchemaIsLeftOutOfTheCheck) {
    // A schema left behind by an interrupted run would make the creation below fail, so it is
    // dropped first.
    ASSERT_EQ(session->Exec("drop schema if exists aarchive cascade"), std::nullopt);
    ASSERT_EQ(session->Exec("create schema aarchive"), std::nullopt);
    // This table already has LCODE and a floating CALPER. A check that read it in place of the
    // connection's own FILELIST would find nothing to change there, and the expectations below
    // would fail.
    ASSERT_EQ(session->Exec("create table aarchive.filelist (lcode varchar(8), calib float, "
                            "calper float)"),
              std::nullopt);
    zaq::test::ScriptedPlatform platform;
    EXPECT_TRUE(CheckDatabase().connected);
    // The map is const, so the type is read with at(), which throws for a missing key; the ASSERT
    // on CALPER comes first for that reason.
    const Columns own = ColumnsOf("FILELIST");
    EXPECT_EQ(own.count("LCODE"), 1u);
    EXPECT_EQ(own.count("CALIB"), 1u);
    ASSERT_EQ(own.count("CALPER"), 1u);
    EXPECT_EQ(own.at("CALPER"), "FLOAT");
    EXPECT_NE(platform.report.find("Column LCODE has been added to table FILELIST."),
              std::string::npos)
        << platform.report;
    // The other schema's table is as it was.
    EXPECT_EQ(Value("select count(*) from information_schema.columns where table_schema = "
                    "'aarchive' and table_name = 'filelist'"),
              "3");
}

// Runs on PostgreSQL alone, as the set-up relies on its schemas and on "cascade".
INSTANTIATE_TEST_SUITE_P(Services, OtherSchemaOnServices,
                         ::testing::Values(test::PostgresBackend()),
                         [](const auto& test) { return std::string(test.param.name); });

// After a Test of the CSS database the process-wide connection leads there; the check must
// still work on the ZAQ database and leave the CSS database alone.
TEST(CheckDatabaseAfterCssTest, ChecksTheZaqDatabaseAndLeavesTheCssDatabaseAlone) {
    if (!*Env("ZAQ_PG_DSN") || !*Env("ZAQ_SQLITE_DSN")) {
        GTEST_SKIP() << "ZAQ_PG_DSN or ZAQ_SQLITE_DSN is not set: run scripts/services start and "
                        "eval \"$(scripts/services env)\" first";
    }
    OdbcSession zaq(Env("ZAQ_PG_DSN"), Env("ZAQ_PG_USER"), Env("ZAQ_PG_PASSWORD"));
    OdbcSession css(Env("ZAQ_SQLITE_DSN"), "", "");
    ASSERT_EQ(zaq.error(), "");
    ASSERT_EQ(css.error(), "");
    // Both databases start in the old layout, so a change made in the wrong one would show.
    ASSERT_EQ(zaq.ExecScript(ReadFixture("postgres.sql")), std::nullopt);
    ASSERT_EQ(css.ExecScript(ReadFixture("sqlite.sql")), std::nullopt);

    ResetGlobalSettings();
    GlobalSettings().dataSource = Env("ZAQ_PG_DSN");
    GlobalSettings().user = Env("ZAQ_PG_USER");
    GlobalSettings().password = Env("ZAQ_PG_PASSWORD");
    GlobalSettings().cssDataSource = Env("ZAQ_SQLITE_DSN");

    zaq::test::ScriptedPlatform platform;
    // Has to succeed, since this call is what puts the shared connection on the other database
    // before the check begins.
    ASSERT_TRUE(CSettingsStore::Connect(false, false));
    CheckSummary summary = CheckDatabase();
    EXPECT_TRUE(summary.connected);
    EXPECT_EQ(CurrentDatabaseType(), DatabaseType::Postgres);
    // LCODE is the deciding sign. SQLite accepts an added column, so its absence there shows that
    // the check did its work in the PostgreSQL database alone.
    EXPECT_TRUE(PostgresColumns(zaq, "FILELIST").count("LCODE"));
    EXPECT_FALSE(SqliteColumns(css, "FILELIST").count("LCODE"));
    EXPECT_TRUE(SqliteIndexes(css, "SITE").count("IX_OLD"));

    ResetGlobalSettings();
}

}  // namespace
}  // namespace zaq::dbcheck
