#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "DbcheckTestSupport.h"
#include "OdbcSession.h"
#include "db/OdbcDatabaseLink.h"
#include "dbcheck/Catalogue.h"
#include "dbcheck/CheckDatabase.h"
#include "platform/ProcessInfo.h"
#include "settings/DatabaseLink.h"
#include "settings/Settings.h"
#include "support/ScriptedPlatform.h"

namespace zaq::dbcheck {
namespace {

using test::Env;
using test::OdbcSession;
using test::ReadFixture;

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

struct IndexFacts {
    bool unique = false;
    std::vector<std::string> columns;  // in index order, upper case
};

using Columns = std::map<std::string, std::string>;  // COLUMN -> type in the catalogue's words
using Indexes = std::map<std::string, IndexFacts>;   // INDEX (upper case) -> facts

Indexes CollectIndexes(const std::vector<std::vector<std::string>>& rows, bool uniqueWhen1) {
    Indexes out;
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), 3u) << (row.empty() ? "" : row[0]);
        if (row.size() != 3) {
            continue;
        }
        IndexFacts& facts = out[Upper(row[0])];
        facts.unique = uniqueWhen1 ? row[1] == "1" : row[1] == "0";
        facts.columns.push_back(Upper(row[2]));
    }
    return out;
}

// Read from pg_catalog and information_schema.
Columns PostgresColumns(OdbcSession& s, const std::string& table) {
    Columns out;
    for (const auto& row : s.Query(
             "select upper(column_name), data_type, coalesce(character_maximum_length::text, '') "
             "from information_schema.columns where table_schema = current_schema() and "
             "table_name = lower('" +
             table + "')")) {
        if (row.size() != 3) {
            ADD_FAILURE() << row[0];
            continue;
        }
        const std::string& type = row[1];
        out[row[0]] = type == "character varying"  ? "VARCHAR(" + row[2] + ")"
                      : type == "integer"          ? "INT"
                      : type == "double precision" ? "FLOAT"
                      : type == "date"             ? "DATE"
                                                   : Upper(type);
    }
    return out;
}

Indexes PostgresIndexes(OdbcSession& s, const std::string& table) {
    return CollectIndexes(
        s.Query("select i.relname, case when x.indisunique then '1' else '0' end, a.attname "
                "from pg_index x join pg_class t on t.oid = x.indrelid "
                "join pg_class i on i.oid = x.indexrelid "
                "join pg_namespace n on n.oid = t.relnamespace "
                "cross join lateral unnest(x.indkey) with ordinality as k(attnum, ord) "
                "join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
                "where n.nspname = current_schema() and t.relname = lower('" +
                table +
                "') "
                "order by i.relname, k.ord"),
        true);
}

Columns MariaDbColumns(OdbcSession& s, const std::string& table) {
    Columns out;
    for (const auto& row :
         s.Query("select upper(COLUMN_NAME), upper(COLUMN_TYPE) from information_schema.COLUMNS "
                 "where TABLE_SCHEMA = database() and TABLE_NAME = '" +
                 table + "'")) {
        if (row.size() != 2) {
            ADD_FAILURE() << row[0];
            continue;
        }
        out[row[0]] = row[1].rfind("INT(", 0) == 0 ? "INT" : row[1];
    }
    return out;
}

Indexes MariaDbIndexes(OdbcSession& s, const std::string& table) {
    return CollectIndexes(
        s.Query("select INDEX_NAME, NON_UNIQUE, COLUMN_NAME from information_schema.STATISTICS "
                "where TABLE_SCHEMA = database() and TABLE_NAME = '" +
                table +
                "' "
                "order by INDEX_NAME, SEQ_IN_INDEX"),
        false);
}

Columns SqliteColumns(OdbcSession& s, const std::string& table) {
    Columns out;
    for (const auto& row :
         s.Query("select upper(name), upper(type) from pragma_table_info('" + table + "')")) {
        if (row.size() != 2) {
            ADD_FAILURE() << row[0];
            continue;
        }
        out[row[0]] = row[1];
    }
    return out;
}

Indexes SqliteIndexes(OdbcSession& s, const std::string& table) {
    return CollectIndexes(s.Query("select m.name, l.\"unique\", c.name from sqlite_master m "
                                  "join pragma_index_list(m.tbl_name) l on l.name = m.name "
                                  "join pragma_index_info(m.name) c "
                                  "where m.type = 'index' and m.tbl_name = '" +
                                  table +
                                  "' "
                                  "order by m.name, c.seqno"),
                          true);
}

struct Backend {
    const char* name;
    const char* dsnVariable;
    const char* userVariable;
    const char* passwordVariable;
    const char* fixture;
    DatabaseType type;
    const char* logWord;
    // SQLite is Undefined, whose ALTER and DROP forms it rejects.
    bool altersAndDrops;
    // PostgreSQL names what it was given unquoted in lower case.
    bool foldsToLower;
    Columns (*columns)(OdbcSession&, const std::string&);
    Indexes (*indexes)(OdbcSession&, const std::string&);
};

void PrintTo(const Backend& b, std::ostream* out) {
    *out << b.name;
}

const Backend kBackends[] = {
    {"PostgreSQL", "ZAQ_PG_DSN", "ZAQ_PG_USER", "ZAQ_PG_PASSWORD", "postgres.sql",
     DatabaseType::Postgres, "postgres", true, true, PostgresColumns, PostgresIndexes},
    {"MariaDB", "ZAQ_MARIADB_DSN", "ZAQ_MARIADB_USER", "ZAQ_MARIADB_PASSWORD", "mariadb.sql",
     DatabaseType::MySql, "mysql", true, false, MariaDbColumns, MariaDbIndexes},
    {"SQLite", "ZAQ_SQLITE_DSN", nullptr, nullptr, "sqlite.sql", DatabaseType::Undefined,
     "undefined", false, false, SqliteColumns, SqliteIndexes},
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The report of a run on a database that already matches both catalogues.
std::string MatchingReport(const char* logWord) {
    std::string report = "Trying to get database type...\r\nDatabase type: ";
    report += logWord;
    report += "\r\n\r\nChecking indexes...\r\n\r\n";
    for (const IndexEntry& e : IndexCatalogue()) {
        std::string names = std::string(e.index) + " (table: " + std::string(e.table) + ")";
        report += "Checking index " + names + "\r\nIndex " + names + " has been found\r\n";
    }
    return report + "\r\nChecking complete...";
}

class CheckDatabaseOnServices : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        const Backend& b = GetParam();
        if (!*Env(b.dsnVariable)) {
            GTEST_SKIP() << b.dsnVariable
                         << " is not set: run scripts/services start and "
                            "eval \"$(scripts/services env)\" first";
        }
        session = std::make_unique<OdbcSession>(Env(b.dsnVariable), Env(b.userVariable),
                                                Env(b.passwordVariable));
        ASSERT_EQ(session->error(), "");
        ASSERT_EQ(session->ExecScript(ReadFixture(b.fixture)), std::nullopt);

        db::InstallOdbcDatabaseLink();
        ResetGlobalSettings();
        GlobalSettings().dataSource = Env(b.dsnVariable);
        GlobalSettings().user = Env(b.userVariable);
        GlobalSettings().password = Env(b.passwordVariable);
    }

    void TearDown() override {
        InstallDatabaseLink(nullptr);
        ResetGlobalSettings();
    }

    // The name as the DBMS keeps a name it was given unquoted.
    std::string Kept(const std::string& name) const {
        if (!GetParam().foldsToLower) {
            return name;
        }
        std::string out = name;
        for (char& c : out) {
            c = FoldAscii(c);
        }
        return out;
    }

    static char FoldAscii(char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    Columns ColumnsOf(const std::string& table) { return GetParam().columns(*session, table); }
    Indexes IndexesOf(const std::string& table) { return GetParam().indexes(*session, table); }

    std::unique_ptr<OdbcSession> session;
};

TEST_P(CheckDatabaseOnServices, FirstRunBringsTheSchemaInLineAndTheSecondFindsNothingToDo) {
    const Backend& b = GetParam();
    zaq::test::ScriptedPlatform platform;
    CheckSummary first = CheckDatabase();
    const std::string report = platform.report;
    EXPECT_TRUE(first.connected);
    EXPECT_EQ(CurrentDatabaseType(), b.type);
    EXPECT_EQ(first.catalogueCalls, 37 + 20);

    // The DBMS's own catalogue, not the code under test, tells what the run did.
    const TypeWords words = TypeWordsFor(b.type);
    const std::map<std::pair<std::string, std::string>, std::string> keptBySqlite = {
        {{"FILELIST", "CALPER"}, "INT"},
        {{"SITE", "COD"}, "VARCHAR(4)"},
        {{"SITE", "ONDATE"}, "DATE"},
        {{"ORIGIN", "COMMENTS"}, "VARCHAR(80)"},
    };
    for (const ColumnEntry& e : ColumnCatalogue()) {
        std::string table(e.table), column(e.column);
        SCOPED_TRACE(table + "." + column);
        Columns present = ColumnsOf(table);
        ASSERT_TRUE(present.count(column));
        auto kept = keptBySqlite.find({table, column});
        if (!b.altersAndDrops && kept != keptBySqlite.end()) {
            EXPECT_EQ(present[column], kept->second);
        } else {
            EXPECT_EQ(present[column], WantedType(e, words));
        }
    }

    for (const IndexEntry& e : IndexCatalogue()) {
        std::string table(e.table), index(e.index);
        SCOPED_TRACE(index);
        Indexes present = IndexesOf(table);
        ASSERT_TRUE(present.count(index));
        const IndexFacts& facts = present[index];
        if (index == "IX_ORIGIN") {
            EXPECT_TRUE(facts.unique);
            EXPECT_EQ(facts.columns, (std::vector<std::string>{"EVENTID", "ORID"}));
        } else if (index == "IX_SITE") {
            EXPECT_EQ(facts.columns,
                      (std::vector<std::string>{"STA", "NINDEX", "ELEV", "LAT", "LON"}));
        } else if (index == "IX_EVENT_STA") {
            EXPECT_EQ(facts.columns, (std::vector<std::string>{"TBEGIN", "STA"}));
        } else if (index == "IX_SITECHAN" && !b.altersAndDrops) {
            EXPECT_EQ(facts.columns, (std::vector<std::string>{"NINDEX", "STA"}));
        } else {
            EXPECT_FALSE(facts.unique);
            EXPECT_EQ(facts.columns, std::vector<std::string>(e.columns.begin(), e.columns.end()));
        }
    }

    Indexes site = IndexesOf("SITE");
    Indexes origin = IndexesOf("ORIGIN");
    Indexes eventList = IndexesOf("EVENTLIST");
    Indexes arrival = IndexesOf("ARRIVAL");
    EXPECT_TRUE(site.count("UQ_SITE_NINDEX"));
    EXPECT_TRUE(arrival.count("{A1B2-C3}"));
    // The primary keys, whatever the DBMS calls them.
    for (Indexes* table : {&origin, &arrival}) {
        EXPECT_TRUE(std::any_of(table->begin(), table->end(), [](const auto& i) {
            return i.second.unique && i.second.columns.size() == 1 &&
                   (i.second.columns[0] == "ORID" || i.second.columns[0] == "ARID");
        }));
    }
    EXPECT_EQ(site.count("IX_OLD"), b.altersAndDrops ? 0u : 1u);
    EXPECT_EQ(eventList.count("IX OLD"), b.altersAndDrops ? 0u : 1u);
    for (int n = 1; n <= 17; ++n) {
        std::string stray = "IX_STRAY" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        EXPECT_EQ(origin.count(stray), b.altersAndDrops ? 0u : 1u) << stray;
    }

    // What the pane says about it.
    EXPECT_EQ(report.rfind("Trying to get database type...\r\nDatabase type: " +
                               std::string(b.logWord) + "\r\n",
                           0),
              0u);
    EXPECT_NE(report.find("Column LCODE has been added to table FILELIST.\r\nType: VARCHAR(8)\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Column ML has been added to table ARRIVAL.\r\nType: " +
                          std::string(words.floating) + "\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Index IX_TBEGINTEND (table: FILELIST) has been created\r\n"),
              std::string::npos);
    for (const char* found : {"IX_SITE (table: SITE)", "IX_ORIGIN (table: ORIGIN)",
                              "IX_EVENT_STA (table: EVENTLIST)"}) {
        EXPECT_NE(report.find(std::string("Checking index ") + found + "\r\nIndex " + found +
                              " has been found\r\n"),
                  std::string::npos)
            << found;
    }
    EXPECT_EQ(report.find("{A1B2-C3}"), std::string::npos);
    EXPECT_EQ(report.find("UQ_SITE_NINDEX"), std::string::npos);
    EXPECT_TRUE(report.ends_with("\r\nChecking complete..."));

    const std::string ixOld = Kept("IX_OLD") + " (table: SITE)";
    if (b.altersAndDrops) {
        EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
        EXPECT_EQ(first.refused, 0);
        EXPECT_NE(report.find("Type of column CALPER (table FILELIST) has been changed to " +
                              std::string(words.floating) + "\r\n"),
                  std::string::npos);
        EXPECT_NE(report.find("Type of column ONDATE (table SITE) has been changed to " +
                              std::string(words.dateTime) + "\r\n"),
                  std::string::npos);
        EXPECT_NE(report.find("Trying to drop index " + ixOld + "\r\nIndex " + ixOld +
                              " has been dropped\r\n"),
                  std::string::npos);
        EXPECT_NE(report.find("Index Ix Old (table: EVENTLIST) has been dropped\r\n"),
                  std::string::npos);
        // The drop names the index as the database reported it.
        const std::string reported = Kept("IX_SITECHAN") + " (table: SITECHAN)";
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
        EXPECT_EQ(report.find("Type of column"), std::string::npos);
        EXPECT_NE(report.find("Trying to drop index " + ixOld + "\r\nCouldn't drop index " + ixOld +
                              "\r\n"),
                  std::string::npos);
        EXPECT_EQ(Count(report, " has been dropped\r\n"), 0);
    }

    // Again, without a Connect in between: the run opens its own connection.
    platform.report.clear();
    platform.boxes.clear();
    CheckSummary second = CheckDatabase();
    EXPECT_TRUE(second.connected);
    EXPECT_EQ(platform.report.find("Column "), std::string::npos);
    EXPECT_EQ(platform.report.find("Type of column"), std::string::npos);
    if (b.altersAndDrops) {
        EXPECT_EQ(platform.report, MatchingReport(b.logWord));
        EXPECT_TRUE(platform.boxes.empty());
        EXPECT_EQ(second.statements, 0);
        EXPECT_EQ(second.refused, 0);
    } else {
        for (const IndexEntry& e : IndexCatalogue()) {
            if (e.index == "IX_SITECHAN") {
                continue;  // its drop is refused, so it still has too few columns
            }
            std::string names = std::string(e.index) + " (table: " + std::string(e.table) + ")";
            EXPECT_NE(platform.report.find("Checking index " + names + "\r\nIndex " + names +
                                           " has been found\r\n"),
                      std::string::npos)
                << names;
        }
    }
}

TEST_P(CheckDatabaseOnServices, MissingTablesShowTheStatementErrorBoxAndTheRunGoesOn) {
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
    EXPECT_NE(report.find("Column LCODE has been added to table FILELIST"), std::string::npos);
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
    EXPECT_EQ(dry.refused, 0);
    EXPECT_EQ(dry.catalogueCalls, 37 + 20);
    EXPECT_GT(dry.statements, 0);
    EXPECT_NE(report.find("-- alter table FILELIST add LCODE VARCHAR(8)\r\n"), std::string::npos);
    EXPECT_NE(
        report.find("Trying to create index IX_TBEGINTEND (table: FILELIST)\r\n"
                    "-- create index IX_TBEGINTEND on FILELIST(STA,CH,TBEGIN,TEND,LCODE)\r\n"),
        std::string::npos);
    // Names read from the database are always quoted.
    const std::string dropOld =
        b.type == DatabaseType::Postgres ? "-- drop index \"public\".\"ix_old\"\r\n"
        : b.type == DatabaseType::MySql  ? "-- drop index `IX_OLD` on SITE\r\n"
                                         : "-- drop index \"IX_OLD\" on SITE\r\n";
    EXPECT_NE(
        report.find("Trying to drop index " + Kept("IX_OLD") + " (table: SITE)\r\n" + dropOld),
        std::string::npos);
    const std::string dropQuoted =
        b.type == DatabaseType::Postgres ? "-- drop index \"public\".\"Ix Old\""
        : b.type == DatabaseType::MySql  ? "-- drop index `Ix Old` on EVENTLIST"
                                         : "-- drop index \"Ix Old\" on EVENTLIST";
    EXPECT_NE(report.find(dropQuoted + "\r\n"), std::string::npos);
    for (const char* done :
         {"has been added", "has been changed", "has been dropped", "has been created"}) {
        EXPECT_EQ(report.find(done), std::string::npos) << done;
    }
    EXPECT_EQ(report.find("Couldn't"), std::string::npos);

    EXPECT_FALSE(ColumnsOf("FILELIST").count("LCODE"));
    EXPECT_TRUE(IndexesOf("SITE").count("IX_OLD"));
    EXPECT_FALSE(IndexesOf("FILELIST").count("IX_TEND"));

    if (b.altersAndDrops) {
        (void)CheckDatabase();
        platform.report.clear();
        CheckSummary after = CheckDatabase({.dryRun = true});
        EXPECT_EQ(after.statements, 0);
        EXPECT_EQ(platform.report, MatchingReport(b.logWord));
    }
}

INSTANTIATE_TEST_SUITE_P(Services, CheckDatabaseOnServices, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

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
    ASSERT_EQ(zaq.ExecScript(ReadFixture("postgres.sql")), std::nullopt);
    ASSERT_EQ(css.ExecScript(ReadFixture("sqlite.sql")), std::nullopt);

    db::InstallOdbcDatabaseLink();
    ResetGlobalSettings();
    GlobalSettings().dataSource = Env("ZAQ_PG_DSN");
    GlobalSettings().user = Env("ZAQ_PG_USER");
    GlobalSettings().password = Env("ZAQ_PG_PASSWORD");
    GlobalSettings().cssDataSource = Env("ZAQ_SQLITE_DSN");

    zaq::test::ScriptedPlatform platform;
    ASSERT_TRUE(CurrentDatabaseLink().Connect(false, false));
    CheckSummary summary = CheckDatabase();
    EXPECT_TRUE(summary.connected);
    EXPECT_EQ(CurrentDatabaseType(), DatabaseType::Postgres);
    EXPECT_TRUE(PostgresColumns(zaq, "FILELIST").count("LCODE"));
    EXPECT_FALSE(SqliteColumns(css, "FILELIST").count("LCODE"));
    EXPECT_TRUE(SqliteIndexes(css, "SITE").count("IX_OLD"));

    InstallDatabaseLink(nullptr);
    ResetGlobalSettings();
}

}  // namespace
}  // namespace zaq::dbcheck
