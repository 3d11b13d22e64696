#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "DbcheckTestSupport.h"
#include "ServicesBackend.h"
#include "db/ProcessConnection.h"
#include "dbcheck/CheckDatabase.h"
#include "settings/Settings.h"
#include "support/OdbcSession.h"
#include "support/ScriptedPlatform.h"
#include "support/TempDir.h"

namespace zaq::dbcheck {
namespace {

using test::Count;
using test::Env;
using test::ReadFixture;
using zaq::test::OdbcSession;

// The check on a PostgreSQL database of the test's own, made from the services' fixture and
// dropped at the end, where objects that look like the ZAQ tables (a quoted upper-case name,
// a schema named after the user) may be made without touching any other test's database.
class LookAlikesOnPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (!*Env("ZAQ_PG_DSN")) {
            GTEST_SKIP() << "ZAQ_PG_DSN is not set: run scripts/services start and "
                            "eval \"$(scripts/services env)\" first";
        }
        const std::string server =
            std::string("Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=") + Env("ZAQ_PG_PORT") +
            ";UID=" + Env("ZAQ_PG_USER") + ";PWD=" + Env("ZAQ_PG_PASSWORD") + ";Database=";
        admin = std::make_unique<OdbcSession>(server + "zaq");
        ASSERT_EQ(admin->error(), "");
        database = "zq_lookalike_" + std::to_string(getpid());
        ASSERT_EQ(admin->Exec("drop database if exists " + database), std::nullopt);
        ASSERT_EQ(admin->Exec("create database " + database), std::nullopt);
        // The services' drivers and data sources stay; only the user file is the test's.
        const std::string sources =
            scratch.write("odbc.ini", std::string("[zq_lookalike_pg]\nDriver=PostgreSQL ANSI\n"
                                                  "Servername=127.0.0.1\nPort=") +
                                          Env("ZAQ_PG_PORT") + "\nDatabase=" + database + "\n");
        odbcini = std::make_unique<zaq::test::ScopedEnv>("ODBCINI", sources.c_str());
        session = std::make_unique<OdbcSession>(server + database);
        ASSERT_EQ(session->error(), "");
        ASSERT_EQ(session->ExecScript(ReadFixture("postgres.sql")), std::nullopt);

        ResetGlobalSettings();
        GlobalSettings().dataSource = "zq_lookalike_pg";
        GlobalSettings().user = Env("ZAQ_PG_USER");
        GlobalSettings().password = Env("ZAQ_PG_PASSWORD");
    }

    void TearDown() override {
        ResetGlobalSettings();
        session.reset();
        db::Disconnect();
        odbcini.reset();
        if (admin && !database.empty()) {
            if (admin->Exec("drop database if exists " + database)) {
                EXPECT_EQ(admin->Exec("drop database if exists " + database + " with (force)"),
                          std::nullopt);
            }
        }
    }

    void Exec(const std::string& sql) { ASSERT_EQ(session->Exec(sql), std::nullopt) << sql; }
    std::string Value(const std::string& sql) {
        auto rows = session->Query(sql);
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }
    // The oid of the index of that exact name in public; "" when there is none.
    std::string IndexOid(const std::string& name) {
        return Value(
            "select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "where n.nspname = 'public' and c.relkind = 'i' and c.relname = '" +
            name + "'");
    }

    // A second run of a database the first one brought into line sends nothing and finds all
    // 13 indexes; what it refused or withheld is the caller's to judge.
    CheckSummary ExpectASecondRunToFindEverything(zaq::test::ScriptedPlatform& platform) {
        platform.report.clear();
        const CheckSummary second = CheckDatabase();
        EXPECT_EQ(second.statements, 0) << platform.report;
        EXPECT_EQ(Count(platform.report, " has been found\r\n"), 13) << platform.report;
        return second;
    }

    zaq::test::TempDir scratch;
    std::unique_ptr<zaq::test::ScopedEnv> odbcini;
    std::unique_ptr<OdbcSession> admin;
    std::unique_ptr<OdbcSession> session;
    std::string database;
};

// Beside filelist stands a quoted "FILELIST" with other columns and indexes, and filelist
// itself has a quoted "LCODE": neither is what the statements name.
TEST_F(LookAlikesOnPostgres, AQuotedUpperCaseTableOrColumnIsNeitherReadNorCountedNorDropped) {
    Exec("alter table FILELIST alter TEND type numeric(30,20)");
    Exec("insert into FILELIST (NINDEX, TEND) values (1, 0.12345678901234567890)");
    Exec("alter table FILELIST add \"LCODE\" varchar(8)");
    Exec("create table \"FILELIST\" (\"NINDEX\" int, \"TEND\" int, LCODE varchar(8))");
    Exec("create index ix_lookalike on \"FILELIST\"(\"NINDEX\")");
    Exec("create index \"IX_TEND\" on \"FILELIST\"(\"NINDEX\")");
    const std::string lookAlikeIndexes =
        "select count(*) from pg_index x join pg_class t on t.oid = x.indrelid "
        "where t.relname = 'FILELIST'";
    const std::string columnsOf =
        "select string_agg(column_name || ' ' || data_type, ', ' order by ordinal_position) "
        "from information_schema.columns where table_schema = 'public' and table_name = ";

    zaq::test::ScriptedPlatform platform;
    CheckSummary first = CheckDatabase();
    const std::string& report = platform.report;
    EXPECT_TRUE(first.connected);
    EXPECT_NE(report.find("Column LCODE has been added to table FILELIST.\r\n"), std::string::npos)
        << report;
    EXPECT_EQ(Value(columnsOf + "'filelist' and column_name in ('LCODE', 'lcode')"),
              "LCODE character varying, lcode character varying");
    // The value guard judged filelist's own numeric, which FLOAT would round.
    EXPECT_EQ(report.find("Type of column TEND (table FILELIST) has been changed"),
              std::string::npos);
    EXPECT_EQ(Value("select tend::text from filelist where nindex = 1"), "0.12345678901234567890");
    EXPECT_EQ(Value("select data_type from information_schema.columns where table_name = "
                    "'filelist' and column_name = 'tend'"),
              "numeric");
    // The look-alike keeps its columns and indexes, and nothing of it reached the report.
    EXPECT_EQ(Value(columnsOf + "'FILELIST'"),
              "NINDEX integer, TEND integer, lcode character varying");
    EXPECT_EQ(Value(lookAlikeIndexes), "2");
    EXPECT_EQ(report.find("ix_lookalike"), std::string::npos);
    EXPECT_EQ(Count(report, " has been dropped\r\n"), 20) << report;
    EXPECT_EQ(report.find("hasn't been created"), std::string::npos) << report;
    EXPECT_EQ(Count(report, " (table: FILELIST) has been created\r\n"), 6);

    ExpectASecondRunToFindEverything(platform);
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(Value(lookAlikeIndexes), "2");
}

// The default search path is "$user", public: an empty schema named after the user comes
// first, yet the tables are those of public, where the unquoted names lead.
TEST_F(LookAlikesOnPostgres, AnEmptySchemaNamedAfterTheUserDoesNotHideTheTables) {
    Exec(std::string("create schema ") + Env("ZAQ_PG_USER"));
    ASSERT_EQ(Value("select current_schema()"), Env("ZAQ_PG_USER"));

    zaq::test::ScriptedPlatform platform;
    CheckSummary first = CheckDatabase();
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(first.refused, 0);
    EXPECT_NE(platform.report.find("Index ix_old (table: SITE) has been dropped\r\n"),
              std::string::npos)
        << platform.report;
    EXPECT_EQ(IndexOid("ix_old"), "");
    EXPECT_EQ(platform.report.find("hasn't been created"), std::string::npos) << platform.report;
    EXPECT_EQ(Value("select count(*) from pg_class c join pg_namespace n on n.oid = "
                    "c.relnamespace where n.nspname = current_schema()"),
              "0");

    EXPECT_EQ(ExpectASecondRunToFindEverything(platform).refused, 0);
}

// The tables need not share a schema: SITE lives in the second schema of the search path,
// where its unquoted name finds it, and is read and changed there like the others.
TEST_F(LookAlikesOnPostgres, ATableInALaterSchemaOfTheSearchPathIsCheckedWhereItIs) {
    Exec("create schema zq_later");
    Exec("alter table SITE set schema zq_later");
    Exec("alter database " + database + " set search_path = public, zq_later");

    zaq::test::ScriptedPlatform platform;
    CheckSummary first = CheckDatabase();
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(first.refused, 0);
    EXPECT_NE(platform.report.find("Column UNDERGROUND has been added to table SITE."),
              std::string::npos)
        << platform.report;
    EXPECT_EQ(platform.report.find("Column NINDEX has been added"), std::string::npos)
        << platform.report;
    EXPECT_EQ(Value("select data_type from information_schema.columns where table_schema = "
                    "'zq_later' and table_name = 'site' and column_name = 'ondate'"),
              "date");

    EXPECT_EQ(ExpectASecondRunToFindEverything(platform).refused, 0);
}

// A partial or expression index under a catalogue name does not serve ZAQ's lookups. A plain
// one is made anew once; a unique one may be a rule of the site's own: it stays, and the index
// is reported not made, on every run alike, without a statement.
TEST_F(LookAlikesOnPostgres, APartialIndexOfAWantedNameIsNotTakenForIt) {
    Exec("create index IX_TEND on FILELIST(TEND) where TEND > 0");
    Exec("create unique index IX_TBEGIN_TEND on FILELIST(STA, CH, TBEGIN, TEND) where TEND > 0");
    Exec("create unique index IX_FILELIST_ZAQ_SHORT on FILELIST(STA, CH, (TBEGIN + 0))");
    // Under another name than the statement gives: no hindrance to the create.
    Exec(
        "create unique index \"IX_FILELIST\" on FILELIST(NINDEX, STA, CH, TBEGIN, CPATH) "
        "where NINDEX > 0");
    const std::string otherNameOid = IndexOid("IX_FILELIST");
    const std::string partialOid = IndexOid("ix_tend");
    const std::string uniqueOid = IndexOid("ix_tbegin_tend");
    const std::string expressionOid = IndexOid("ix_filelist_zaq_short");
    auto withheldLines = [](const std::string& index, const std::string& next) {
        const std::string what = index + " (table: FILELIST)";
        return "Checking index " + what + "\r\nIndex " + what + " hasn't been found\r\nIndex " +
               what +
               " hasn't been created: a unique index of that name covers only some rows or an "
               "expression, and is left alone\r\nChecking index " +
               next + " (table: FILELIST)\r\n";
    };
    const std::string withheld = withheldLines("IX_TBEGIN_TEND", "IX_TBEGINTEND");
    const std::string withheldExpression = withheldLines("IX_FILELIST_ZAQ_SHORT", "IX_TEND");

    zaq::test::ScriptedPlatform platform;
    CheckSummary first = CheckDatabase();
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_NE(platform.report.find("Checking index IX_TEND (table: FILELIST)\r\n"
                                   "Trying to drop index ix_tend (table: FILELIST)\r\n"
                                   "Index ix_tend (table: FILELIST) has been dropped\r\n"
                                   "Index IX_TEND (table: FILELIST) hasn't been found\r\n"
                                   "Trying to create index IX_TEND (table: FILELIST)\r\n"
                                   "Index IX_TEND (table: FILELIST) has been created\r\n"),
              std::string::npos)
        << platform.report;
    EXPECT_NE(platform.report.find(withheld), std::string::npos) << platform.report;
    EXPECT_NE(platform.report.find(withheldExpression), std::string::npos);
    EXPECT_EQ(first.refused, 2);
    EXPECT_NE(platform.report.find("Index IX_FILELIST (table: FILELIST) hasn't been found\r\n"
                                   "Trying to create index IX_FILELIST (table: FILELIST)\r\n"
                                   "Index IX_FILELIST (table: FILELIST) has been created\r\n"),
              std::string::npos);
    EXPECT_NE(IndexOid("ix_filelist"), "");
    const std::string madeOid = IndexOid("ix_tend");
    EXPECT_NE(madeOid, partialOid);
    EXPECT_EQ(Value("select count(*) from pg_index where indexrelid = " + madeOid +
                    " and indpred is null"),
              "1");
    EXPECT_EQ(IndexOid("ix_tbegin_tend"), uniqueOid);
    EXPECT_EQ(IndexOid("ix_filelist_zaq_short"), expressionOid);
    EXPECT_EQ(IndexOid("IX_FILELIST"), otherNameOid);

    platform.report.clear();
    CheckSummary second = CheckDatabase();
    EXPECT_EQ(second.statements, 0) << platform.report;
    EXPECT_EQ(second.refused, 2);
    EXPECT_NE(platform.report.find(withheld), std::string::npos) << platform.report;
    EXPECT_NE(platform.report.find(withheldExpression), std::string::npos);
    EXPECT_EQ(IndexOid("ix_tend"), madeOid);
    EXPECT_EQ(IndexOid("ix_tbegin_tend"), uniqueOid);
    EXPECT_EQ(IndexOid("ix_filelist_zaq_short"), expressionOid);
    EXPECT_EQ(IndexOid("IX_FILELIST"), otherNameOid);
}

// An index under the wanted name on the quoted "TEND", a column beside tend, keys another
// column than the statement's unquoted TEND: it is not the index.
TEST_F(LookAlikesOnPostgres, AnIndexOnAQuotedUpperCaseColumnIsNotTakenForTheIndex) {
    Exec("alter table FILELIST add \"TEND\" int");
    Exec("create index IX_TEND on FILELIST(\"TEND\")");
    const std::string lookAlikeOid = IndexOid("ix_tend");
    const std::string keyed =
        "select a.attname from pg_index x join pg_attribute a on a.attrelid = x.indrelid and "
        "a.attnum = any(x.indkey) where x.indexrelid = ";

    zaq::test::ScriptedPlatform platform;
    CheckSummary first = CheckDatabase();
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(first.refused, 0);
    EXPECT_NE(platform.report.find("Checking index IX_TEND (table: FILELIST)\r\n"
                                   "Trying to drop index ix_tend (table: FILELIST)\r\n"
                                   "Index ix_tend (table: FILELIST) has been dropped\r\n"
                                   "Index IX_TEND (table: FILELIST) hasn't been found\r\n"
                                   "Trying to create index IX_TEND (table: FILELIST)\r\n"
                                   "Index IX_TEND (table: FILELIST) has been created\r\n"),
              std::string::npos)
        << platform.report;
    const std::string madeOid = IndexOid("ix_tend");
    EXPECT_NE(madeOid, lookAlikeOid);
    EXPECT_EQ(Value(keyed + madeOid), "tend");

    platform.report.clear();
    CheckSummary second = CheckDatabase();
    EXPECT_EQ(second.statements, 0) << platform.report;
    EXPECT_EQ(IndexOid("ix_tend"), madeOid);
}

// On Linux MariaDB keeps table names as given (lower_case_table_names=0): `site` beside
// `SITE` is another table. The look-alike is made in the process's own database behind the
// services' data source and dropped at the end.
class LookAlikesOnMariaDb : public test::OnServices {
protected:
    void TearDown() override {
        if (session) {
            EXPECT_EQ(session->Exec("drop table if exists site"), std::nullopt);
        }
        OnServices::TearDown();
    }
};

TEST_P(LookAlikesOnMariaDb, ATableNamedInOtherCaseIsNeitherReadNorCountedNorChanged) {
    ASSERT_EQ(Value("select @@lower_case_table_names"), "0");
    ASSERT_EQ(session->Exec("drop table if exists site"), std::nullopt);
    // Columns SITE lacks or holds in another type, ahead of everything else.
    ASSERT_EQ(session->Exec("create table site (DNORTH DOUBLE, UNDERGROUND VARCHAR(250), "
                            "OFFDATE DATETIME, NINDEX INT)"),
              std::nullopt);
    ASSERT_EQ(session->Exec("create index IX_LOOKALIKE on site(NINDEX)"), std::nullopt);
    ASSERT_EQ(session->Exec("alter table SITE modify DNORTH VARCHAR(30)"), std::nullopt);
    ASSERT_EQ(session->Exec("insert into SITE (NINDEX, DNORTH) values (1, 'north')"), std::nullopt);
    const std::string lookAlike =
        "select group_concat(COLUMN_NAME, ' ', COLUMN_TYPE order by ORDINAL_POSITION) from "
        "information_schema.COLUMNS where TABLE_SCHEMA = database() and binary TABLE_NAME = "
        "'site'";
    const std::string before = Value(lookAlike);

    zaq::test::ScriptedPlatform platform;
    CheckSummary run = CheckDatabase();
    const std::string& report = platform.report;
    EXPECT_NE(report.find("Column UNDERGROUND has been added to table SITE."), std::string::npos)
        << report;
    EXPECT_NE(report.find("Column OFFDATE has been added to table SITE."), std::string::npos);
    const std::string site =
        "select COLUMN_TYPE from information_schema.COLUMNS where TABLE_SCHEMA = database() "
        "and binary TABLE_NAME = 'SITE' and COLUMN_NAME = ";
    EXPECT_EQ(Value(site + "'UNDERGROUND'"), "varchar(250)");
    EXPECT_EQ(Value(site + "'OFFDATE'"), "datetime");
    // SITE's own text, which no DOUBLE holds, kept the change back.
    EXPECT_NE(report.find("Type of column DNORTH (table SITE) hasn't been changed to DOUBLE: "),
              std::string::npos);
    EXPECT_EQ(Value(site + "'DNORTH'"), "varchar(30)");
    EXPECT_EQ(Value("select DNORTH from SITE where NINDEX = 1"), "north");
    EXPECT_EQ(run.refused, 1);

    EXPECT_EQ(Value(lookAlike), before);
    EXPECT_EQ(Value("select count(*) from information_schema.STATISTICS where TABLE_SCHEMA = "
                    "database() and binary TABLE_NAME = 'site' and INDEX_NAME = 'IX_LOOKALIKE'"),
              "1");
}

// A driver may name no column for a key that is an expression (SQLite's does): such an
// index under a wanted name is no index of the plain columns either. Unique, it stays, and its
// creation is withheld on every run alike.
class LookAlikesOnSqlite : public test::OnServices {};

TEST_P(LookAlikesOnSqlite, AUniqueExpressionIndexOfAWantedNameIsNotTakenForIt) {
    ASSERT_EQ(session->Exec("create unique index IX_TEND on FILELIST(TEND + 0)"), std::nullopt);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        zaq::test::ScriptedPlatform platform;
        CheckSummary run = CheckDatabase();
        EXPECT_TRUE(run.connected);
        EXPECT_NE(platform.report.find(
                      "Checking index IX_TEND (table: FILELIST)\r\n"
                      "Index IX_TEND (table: FILELIST) hasn't been found\r\n"
                      "Index IX_TEND (table: FILELIST) hasn't been created: a unique index of "
                      "that name covers only some rows or an expression, and is left alone\r\n"),
                  std::string::npos)
            << platform.report;
        EXPECT_EQ(Value("select sql from sqlite_master where type = 'index' and name = 'IX_TEND'"),
                  "CREATE UNIQUE INDEX IX_TEND on FILELIST(TEND + 0)");
    }
}

INSTANTIATE_TEST_SUITE_P(Services, LookAlikesOnSqlite, ::testing::Values(test::kBackends[2]),
                         [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(Services, LookAlikesOnMariaDb, ::testing::Values(test::MariaDbBackend()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zaq::dbcheck
