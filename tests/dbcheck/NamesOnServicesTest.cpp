/*
 * Plants indexes with awkward names in a live PostgreSQL or MariaDB database, runs CheckDatabase
 * on it and judges the outcome twice, by the text of the report and by the server's own catalogue.
 * Each test sets up its indexes with Exec on the fixture's session, lets a ScriptedPlatform
 * collect the report, runs the check, then reads back what is left through IndexesOf or Value. The
 * two sources back each other: the report shows what the check claims, the catalogue shows what
 * happened.
 */
#include <gtest/gtest.h>
#include <sql.h>

#include <string>

#include "ServicesBackend.h"
#include "dbcheck/CheckDatabase.h"
#include "support/ScriptedPlatform.h"

namespace zaq::dbcheck {
namespace {

using test::Count;

// Indexes whose names the database reports as they were given: in another case than the
// catalogue's, with characters that mean something to SQL, as long as the server allows.
class NamesOnServices : public test::OnServices {
protected:
    // Puts the name between the server's quote marks as it is, without doubling a quote mark
    // inside it, so it suits only names that hold none.
    std::string Q(const std::string& name) const {
        const char quote = GetParam().type == DatabaseType::MySql ? '`' : '"';
        return quote + name + quote;
    }
    bool Postgres() const { return GetParam().type == DatabaseType::Postgres; }
    // The longest index name the server takes: 63 bytes on PostgreSQL, 64 on MariaDB.
    std::string LongName() const { return "IX_" + std::string(Postgres() ? 60 : 61, 'L'); }
};

// The line break is the point: copied raw into a report, the rest of the name would stand on a
// line of its own and read like one of the listed statements.
const std::string kCanaryName = "ix\n-- drop table CANARY;";

TEST_P(NamesOnServices, StrayNamesAreQuotedWholeAndEscapedAndTouchOnlyTheirOwnIndex) {
    for (const std::string& sql : {
             // CANARY's index is created unquoted, SITE's "VICTIM" quoted. PostgreSQL folds the
             // first to victim and keeps both in one schema, so a drop that lost its quotes would
             // hit CANARY's index instead. On MariaDB index names belong to their table, and an
             // unquoted # would start a comment and cut IX#OLD short.
             std::string("drop table if exists CANARY"),
             std::string("create table CANARY (X INT, Y INT)"),
             std::string("create unique index victim on CANARY(X)"),
             "create index " + Q("VICTIM") + " on SITE(LAT)",
             "create index " + Q("IX#OLD") + " on SITE(LON)",
             "create index " + Q(LongName()) + " on SITE(ELEV)",
             "create index " + Q(kCanaryName) + " on SITE(STANAME)",
         }) {
        ASSERT_EQ(session->Exec(sql), std::nullopt);
    }
    if (!Postgres()) {
        // The long name cut by one byte names another, unique, index.
        ASSERT_EQ(
            session->Exec("create unique index " + Q(LongName().substr(0, 63)) + " on CANARY(Y)"),
            std::nullopt);
    }

    zaq::test::ScriptedPlatform platform;
    CheckSummary dry = CheckDatabase({.dryRun = true});
    // A reference, not a copy: what the dry run listed can be read only until the report is
    // cleared below.
    const std::string& listed = platform.report;
    EXPECT_EQ(dry.refused, 0);
    // PostgreSQL finds an index by schema, as in drop index "public"."VICTIM"; MariaDB needs the
    // table, as in drop index `VICTIM` on SITE.
    const std::string on = Postgres() ? "" : " on SITE";
    const std::string in = Postgres() ? Q("public") + "." : "";
    for (const std::string& name : {std::string("VICTIM"), std::string("IX#OLD"), LongName()}) {
        // With a line end on both sides the whole line has to match, so a name cut short or text
        // added after it fails.
        EXPECT_NE(listed.find("\r\n-- drop index " + in + Q(name) + on + "\r\n"), std::string::npos)
            << name;
    }
    // The line break in the name is expected as two characters, a backslash and an n, which keeps
    // the entry on one line.
    EXPECT_NE(
        listed.find("\r\n-- drop index " + in + Q("ix\\n-- drop table CANARY;") + on + "\r\n"),
        std::string::npos);
    // No line of the report starts like a statement of the name's own.
    EXPECT_EQ(listed.find("\n-- drop table"), std::string::npos);

    platform.report.clear();
    // Finding the same four strays to drop here also proves that the dry run left them in place.
    CheckSummary run = CheckDatabase();
    const std::string& report = platform.report;
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(run.refused, 0);
    for (const std::string& name : {std::string("VICTIM"), std::string("IX#OLD"), LongName(),
                                    std::string("ix\\n-- drop table CANARY;")}) {
        const std::string what = name + " (table: SITE)";
        EXPECT_NE(report.find("Trying to drop index " + what + "\r\nIndex " + what +
                              " has been dropped\r\n"),
                  std::string::npos)
            << name;
    }
    EXPECT_EQ(report.find("\n-- drop table"), std::string::npos);

    // The server's catalogue: the strays are gone, everything else of the same names stays.
    test::Indexes site = IndexesOf("SITE");
    // IndexesOf returns its keys in upper case, so the canary's name must be raised too; the other
    // three already are.
    for (const std::string& gone :
         {std::string("VICTIM"), std::string("IX#OLD"), LongName(), test::Upper(kCanaryName)}) {
        EXPECT_EQ(site.count(gone), 0u) << gone;
    }
    test::Indexes canary = IndexesOf("CANARY");
    EXPECT_TRUE(canary.count("VICTIM"));
    // Were the index missing, operator[] would add one with unique false, and this would fail as
    // well.
    EXPECT_TRUE(canary["VICTIM"].unique);
    if (!Postgres()) {
        EXPECT_TRUE(canary.count(LongName().substr(0, 63)));
    }
    // PostgreSQL has only victim here; MariaDB also has the 63-byte name.
    EXPECT_EQ(canary.size(), Postgres() ? 1u : 2u);
}

TEST_P(NamesOnServices, IndexesAreJudgedByAllTheirColumnsAndDroppedOnce) {
    // Created unquoted, so PostgreSQL keeps ix_tend. The drop lines below therefore carry
    // Kept("IX_TEND"), while the lines on checking and creating carry the catalogue's IX_TEND.
    ASSERT_EQ(session->Exec("create index IX_TEND on FILELIST(TEND, STA)"), std::nullopt);
    ASSERT_EQ(session->Exec("create index IX_MULTI on SITE(STA, LAT, LON)"), std::nullopt);
    zaq::test::ScriptedPlatform platform;
    CheckSummary run = CheckDatabase();
    const std::string& report = platform.report;
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(run.refused, 0);

    // A catalogue index with a column too many is made anew with the catalogue's columns.
    const std::string tend = Kept("IX_TEND") + " (table: FILELIST)";
    EXPECT_NE(report.find("Checking index IX_TEND (table: FILELIST)\r\n"
                          "Trying to drop index " +
                          tend + "\r\nIndex " + tend +
                          " has been dropped\r\n"
                          "Index IX_TEND (table: FILELIST) hasn't been found\r\n"
                          "Trying to create index IX_TEND (table: FILELIST)\r\n"
                          "Index IX_TEND (table: FILELIST) has been created\r\n"),
              std::string::npos);
    EXPECT_EQ(IndexesOf("FILELIST")["IX_TEND"].columns, std::vector<std::string>{"TEND"});

    // A stray is listed once per column, and dropped once.
    EXPECT_EQ(Count(report, "Trying to drop index " + Kept("IX_MULTI") + " (table: SITE)"), 1);
    EXPECT_EQ(IndexesOf("SITE").count("IX_MULTI"), 0u);
}

// SQLite, the third backend, stays out because it rejects the drop form used for its type.
INSTANTIATE_TEST_SUITE_P(Services, NamesOnServices,
                         ::testing::Values(test::kBackends[0], test::kBackends[1]),
                         [](const auto& test) { return std::string(test.param.name); });

// PostgreSQL keeps names in any case, so an index may have a twin in another case, and an
// ordinary index may be called "primary".
class PostgresNamesOnServices : public test::OnServices {};

TEST_P(PostgresNamesOnServices, StaleTwinOfACatalogueIndexGoesAndTheRightOneStaysUntouched) {
    ASSERT_EQ(session->Exec("drop index ix_sitechan"), std::nullopt);
    ASSERT_EQ(session->Exec("create index ix_sitechan on SITECHAN(NINDEX, STA, CHAN)"),
              std::nullopt);
    // Only the quotes let this index exist beside ix_sitechan; unquoted, the name would fold to
    // the same one and be refused.
    ASSERT_EQ(session->Exec("create index \"IX_SITECHAN\" on SITECHAN(CHAN)"), std::nullopt);
    // A recreated index gets a new oid, so an equal oid afterwards proves that the right index was
    // never dropped and rebuilt.
    const std::string oid = Value("select oid from pg_class where relname = 'ix_sitechan'");
    // Value gives "" when no row matches; without this stop, two empty answers would later compare
    // as equal.
    ASSERT_NE(oid, "");

    zaq::test::ScriptedPlatform platform;
    CheckSummary run = CheckDatabase();
    EXPECT_EQ(run.refused, 0);
    EXPECT_NE(platform.report.find("Checking index IX_SITECHAN (table: SITECHAN)\r\n"
                                   "Trying to drop index IX_SITECHAN (table: SITECHAN)\r\n"
                                   "Index IX_SITECHAN (table: SITECHAN) has been dropped\r\n"
                                   "Index IX_SITECHAN (table: SITECHAN) has been found\r\n"),
              std::string::npos);
    EXPECT_EQ(Value("select count(*) from pg_class where relname = 'IX_SITECHAN'"), "0");
    EXPECT_EQ(Value("select oid from pg_class where relname = 'ix_sitechan'"), oid);

    platform.report.clear();
    CheckSummary again = CheckDatabase();
    // Nothing is left to do after the first run, so a second one must issue no statement.
    EXPECT_EQ(again.statements, 0);
    EXPECT_EQ(Value("select oid from pg_class where relname = 'ix_sitechan'"), oid);
}

TEST_P(PostgresNamesOnServices, PlainIndexNamedPrimaryStays) {
    ASSERT_EQ(session->Exec("create index \"primary\" on SITE(LAT)"), std::nullopt);
    ASSERT_EQ(session->Exec("create index \"PRIMARY\" on ORIGIN(LAT)"), std::nullopt);
    zaq::test::ScriptedPlatform platform;
    CheckDatabase();
    // Leaving off the first letter catches both "primary" and "Primary". Unlike the strays in the
    // tests above, these two indexes must be neither dropped nor mentioned.
    EXPECT_EQ(platform.report.find("rimary"), std::string::npos);
    EXPECT_EQ(platform.report.find("RIMARY"), std::string::npos);
    EXPECT_EQ(Value("select count(*) from pg_class where relname in ('primary', 'PRIMARY')"), "2");
}

// PostgreSQL alone, since these tests query pg_class and need names that differ only in case.
INSTANTIATE_TEST_SUITE_P(Services, PostgresNamesOnServices, ::testing::Values(test::kBackends[0]),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zaq::dbcheck
