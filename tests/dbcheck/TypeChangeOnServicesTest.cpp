/*
 * Runs CheckDatabase against live PostgreSQL and MariaDB servers whose columns have the wrong
 * types, and verifies that a column is altered only when its stored values survive. A test
 * prepares its tables through session, constructs a ScriptedPlatform, calls CheckDatabase and
 * compares the result with the report text and with the server's own catalogue and data. The
 * platform has to exist before the call: it isn't passed in, yet it collects the report and the
 * message boxes. CheckDatabase opens its own connection from the global settings, which the
 * MariaDB fixture fills in SetUp.
 */
#include <gtest/gtest.h>

#include <string>

#include "DbcheckTestSupport.h"
#include "ServicesBackend.h"
#include "dbcheck/CheckDatabase.h"
#include "settings/Settings.h"
#include "support/ScriptedPlatform.h"
#include "support/TempDir.h"

namespace zaq::dbcheck {
namespace {

using test::Env;
using test::ReadFixture;

// session, ColumnsOf and Value come from the base class. The statements below use bytea and
// row-level policies, which MariaDB lacks, so the suite is instantiated for one backend only.
class PostgresTypeChange : public test::OnServices {};

// Both runs must refuse the same three columns, COD, ONDATE and ORID. The second run also shows
// that the dry run altered nothing: had it changed CALPER already, the line saying that CALPER has
// been changed would be missing from the later report.
TEST_P(PostgresTypeChange, ChangeThatWouldAlterStoredValuesIsNotRunAndCountsAsFailed) {
    ASSERT_EQ(session->ExecScript(ReadFixture("postgres-values.sql")), std::nullopt);
    zaq::test::ScriptedPlatform platform;
    CheckSummary dry = CheckDatabase({.dryRun = true});
    EXPECT_EQ(dry.refused, 3);
    // COD holds ABCDEFGH, eight characters, so VARCHAR(6) would cut two. A dry run still writes
    // the statement it holds back, as an SQL comment with the reason in front.
    EXPECT_NE(platform.report.find("\r\n-- not run (1 row holds a value that would be changed or "
                                   "lost): alter table SITE alter COD type VARCHAR(6)\r\n"),
              std::string::npos);
    EXPECT_NE(platform.report.find("\r\n-- alter table FILELIST alter CALPER type FLOAT\r\n"),
              std::string::npos);

    platform.report.clear();
    CheckSummary run = CheckDatabase();
    const std::string& report = platform.report;
    // front() is evaluated only when the expectation fails, which is when boxes has an element, so
    // the message doesn't read from an empty list.
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(run.refused, 3);
    for (const char* line : {
             "Type of column COD (table SITE) hasn't been changed to VARCHAR(6): 1 row holds a "
             "value that would be changed or lost\r\n",
             "Type of column ONDATE (table SITE) hasn't been changed to DATE: 1 row holds a value "
             "that would be changed or lost\r\n",
             "Type of column ORID (table ORIGIN) hasn't been changed to INT: 1 row holds a value "
             "that would be changed or lost\r\n",
             "Type of column CALPER (table FILELIST) has been changed to FLOAT\r\n",
         }) {
        EXPECT_NE(report.find(line), std::string::npos) << line;
    }

    // The server's own catalogue and data.
    test::Columns site = ColumnsOf("SITE");
    EXPECT_EQ(site["COD"], "VARCHAR(10)");
    EXPECT_EQ(site["ONDATE"], "TIMESTAMP WITHOUT TIME ZONE");
    // ORID holds 3000000000, above INT's largest value 2147483647, so it has to stay BIGINT.
    EXPECT_EQ(ColumnsOf("ORIGIN")["ORID"], "BIGINT");
    EXPECT_EQ(ColumnsOf("FILELIST")["CALPER"], "FLOAT");
    EXPECT_EQ(Value("select COD || ' ' || ONDATE from SITE where NINDEX = 1"),
              "ABCDEFGH 1995-01-01 12:34:56");
    EXPECT_EQ(Value("select count(*) from ORIGIN where ORID = 3000000000"), "1");
    EXPECT_EQ(Value("select CALPER from FILELIST"), "5");
}

// A cast from bytea to character text gives a hex notation such as \x6162 instead of the letters
// ab. The type change would thus succeed without an error and still alter the value, so the column
// has to be refused.
TEST_P(PostgresTypeChange, BinaryColumnIsNotTurnedIntoText) {
    ASSERT_EQ(session->Exec("alter table SITE alter STATYPE type bytea using STATYPE::bytea"),
              std::nullopt);
    ASSERT_EQ(session->Exec("insert into SITE (NINDEX, STA, STATYPE) values (1, 'AAA', "
                            "'ab'::bytea)"),
              std::nullopt);
    zaq::test::ScriptedPlatform platform;
    CheckSummary run = CheckDatabase();
    EXPECT_GE(run.refused, 1);
    EXPECT_NE(platform.report.find("Type of column STATYPE (table SITE) hasn't been changed to "
                                   "VARCHAR(50): 1 row holds a value that would be changed or "
                                   "lost\r\n"),
              std::string::npos)
        << platform.report;
    EXPECT_EQ(Value("select encode(STATYPE, 'hex') from SITE where NINDEX = 1"), "6162");
}

TEST_P(PostgresTypeChange, ColumnWhoseRowsTheCheckMayNotAllSeeOrThatIsGeneratedIsNotChanged) {
    // The policy shows only the row with NINDEX 1, whose 0.5 fits FLOAT exactly, and hides the one
    // whose 20 decimals do not. A check that merely counted bad rows would find none and go on to
    // damage the hidden row. Both inserts come before the policy, which would reject the second,
    // and force is needed because a table's owner otherwise bypasses row-level security.
    for (const char* sql : {
             "alter table FILELIST alter TEND type numeric(30,20)",
             "insert into FILELIST (NINDEX, STA, TEND) values (1, 'AAA', 0.5)",
             "insert into FILELIST (NINDEX, STA, TEND) values (2, 'BBB', 0.12345678901234567890)",
             "alter table FILELIST enable row level security",
             "alter table FILELIST force row level security",
             "create policy ZAQ_ONE on FILELIST using (NINDEX = 1)",
             "alter table SITE drop DEAST",
             "alter table SITE add DEAST numeric generated always as (DNORTH * 2) stored",
             // The owner may take its own right to read away.
             "alter table ARRIVAL alter DIST type numeric(10,2)",
             "insert into ARRIVAL (ARID, STA, DIST) values (1, 'AAA', 1.5)",
             "revoke select on ARRIVAL from current_user",
         }) {
        ASSERT_EQ(session->Exec(sql), std::nullopt) << sql;
    }
    zaq::test::ScriptedPlatform platform;
    CheckSummary run = CheckDatabase();
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_GE(run.refused, 3);
    for (const char* line : {
             "Type of column DIST (table ARRIVAL) hasn't been changed to FLOAT: its values may "
             "not be read\r\n",
             "Type of column TEND (table FILELIST) hasn't been changed to FLOAT: row-level "
             "security may hide rows of the table from the check\r\n",
             "Type of column DEAST (table SITE) hasn't been changed to FLOAT: it is a generated "
             "column\r\n",
         }) {
        EXPECT_NE(platform.report.find(line), std::string::npos) << line << platform.report;
    }
    EXPECT_EQ(ColumnsOf("FILELIST")["TEND"], "NUMERIC");
    EXPECT_EQ(ColumnsOf("SITE")["DEAST"], "NUMERIC");
    EXPECT_EQ(ColumnsOf("ARRIVAL")["DIST"], "NUMERIC");
    // The session acts as the table's owner, so the policy hides row 2 from it as well until force
    // is lifted. Only then can the test see that all 20 decimals are left.
    ASSERT_EQ(session->Exec("alter table FILELIST no force row level security"), std::nullopt);
    EXPECT_EQ(Value("select TEND from FILELIST where NINDEX = 2"), "0.12345678901234567890");
}

INSTANTIATE_TEST_SUITE_P(Services, PostgresTypeChange, ::testing::Values(test::kBackends[0]),
                         [](const auto& test) { return std::string(test.param.name); });

struct SqlMode {
    // Becomes part of the data source name and of the test's name, where googletest accepts only
    // letters, digits and underscores.
    const char* name;
    const char* mode;
};

// MariaDB under a strict and a forgiving sql_mode, set for the check's own connection by a
// data source of the test's own that runs an initial statement.
class MariaDbTypeChange : public ::testing::TestWithParam<SqlMode> {
protected:
    // The steps depend on their order: odbc.ini must be written before ODBCINI points to it, and
    // ODBCINI set before the first connection. The same data source then goes into the global
    // settings, so that the connection of CheckDatabase runs under the same sql_mode as session. A
    // failed ASSERT or a skip here keeps the test body from running.
    void SetUp() override {
        if (!*Env("ZAQ_MARIADB_DSN") || !*Env("ZAQ_MARIADB_PORT") ||
            !*Env("ZAQ_MARIADB_DATABASE")) {
            GTEST_SKIP() << "ZAQ_MARIADB_DSN is not set: run scripts/services start and "
                            "eval \"$(scripts/services env)\" first";
        }
        // unixODBC keeps what it read of a data source: one name per mode.
        dsn = std::string("zaq_mariadb_") + GetParam().name;
        dir.write("odbc.ini", "[" + dsn +
                                  "]\nDriver=MariaDB Unicode\n"
                                  "Server=127.0.0.1\nPort=" +
                                  Env("ZAQ_MARIADB_PORT") +
                                  "\nDatabase=" + Env("ZAQ_MARIADB_DATABASE") +
                                  "\nInitStmt=SET SESSION sql_mode='" + GetParam().mode + "'\n");
        // Held in a member, because CheckDatabase connects later, in the test body, and needs the
        // variable too.
        userIni = std::make_unique<zaq::test::ScopedEnv>("ODBCINI", dir.file("odbc.ini").c_str());
        session = std::make_unique<zaq::test::OdbcSession>(dsn, Env("ZAQ_MARIADB_USER"),
                                                           Env("ZAQ_MARIADB_PASSWORD"));
        ASSERT_EQ(session->error(), "");
        // Without this comparison an initial statement that was ignored would go unnoticed, and
        // the variants would all test the server's default mode.
        ASSERT_EQ(Value("select @@SESSION.sql_mode"), GetParam().mode);
        ASSERT_EQ(session->ExecScript(ReadFixture("mariadb.sql")), std::nullopt);
        ASSERT_EQ(session->ExecScript(ReadFixture("mariadb-values.sql")), std::nullopt);

        ResetGlobalSettings();
        GlobalSettings().dataSource = dsn;
        GlobalSettings().user = Env("ZAQ_MARIADB_USER");
        GlobalSettings().password = Env("ZAQ_MARIADB_PASSWORD");
    }
    void TearDown() override { ResetGlobalSettings(); }
    // Gives the first cell of the first row. A query without rows looks the same as one that
    // yields an empty text, so an expectation should name a text that isn't empty.
    std::string Value(const std::string& sql) {
        auto rows = session->Query(sql);
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }
    // IS_NULLABLE, COLUMN_DEFAULT, EXTRA, COLUMN_COMMENT, COLUMN_TYPE.
    std::vector<std::string> Definition(const std::string& table, const std::string& column) {
        // COLUMN_TYPE has to stay last, since callers take it with back(). coalesce marks a column
        // without a default, which the catalogue gives as NULL.
        auto rows = session->Query(
            "select IS_NULLABLE, coalesce(COLUMN_DEFAULT, '(none)'), EXTRA, COLUMN_COMMENT, "
            "upper(COLUMN_TYPE) from information_schema.COLUMNS where TABLE_SCHEMA = database() "
            "and TABLE_NAME = '" +
            table + "' and COLUMN_NAME = '" + column + "'");
        return rows.empty() ? std::vector<std::string>{} : rows[0];
    }

    std::string dsn;
    // Members are destroyed from the last to the first: the session goes, then the environment
    // setting, and only then the directory with odbc.ini.
    zaq::test::TempDir dir;
    std::unique_ptr<zaq::test::ScopedEnv> userIni;
    std::unique_ptr<zaq::test::OdbcSession> session;
};

TEST_P(MariaDbTypeChange, ModifyKeepsTheColumnsDefinitionAndNeverLosesValues) {
    zaq::test::ScriptedPlatform platform;
    CheckSummary dry = CheckDatabase({.dryRun = true});
    EXPECT_EQ(dry.refused, 2);
    // MODIFY replaces the whole column definition, so NOT NULL, AUTO_INCREMENT and the comment
    // would be lost if the statement gave the new type alone.
    EXPECT_NE(platform.report.find("\r\n-- alter table ORIGIN modify ORID INT NOT NULL "
                                   "AUTO_INCREMENT COMMENT 'origin id'\r\n"),
              std::string::npos);
    // ARID holds 3000000000. A forgiving sql_mode would store INT's limit, 2147483647, in its
    // place without an error, so the check itself has to hold the statement back.
    EXPECT_NE(platform.report.find(
                  "\r\n-- not run (1 row holds a value that would be changed or lost): alter "
                  "table ARRIVAL modify ARID INT NOT NULL\r\n"),
              std::string::npos);

    platform.report.clear();
    CheckSummary run = CheckDatabase();
    const std::string& report = platform.report;
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(run.refused, 2);
    for (const char* line : {
             "Type of column COD (table SITE) hasn't been changed to VARCHAR(6): 1 row holds a "
             "value that would be changed or lost\r\n",
             "Type of column ARID (table ARRIVAL) hasn't been changed to INT: 1 row holds a value "
             "that would be changed or lost\r\n",
             "Type of column ORID (table ORIGIN) has been changed to INT\r\n",
             "Type of column COMMENTS (table ORIGIN) has been changed to VARCHAR(255)\r\n",
         }) {
        EXPECT_NE(report.find(line), std::string::npos) << line;
    }

    EXPECT_EQ(Definition("SITE", "COD").back(), "VARCHAR(10)");
    EXPECT_EQ(Value("select COD from SITE where NINDEX = 1"), "ABCDEFGH");
    EXPECT_EQ(Definition("ARRIVAL", "ARID").back(), "BIGINT(20)");
    EXPECT_EQ(Value("select count(*) from ARRIVAL where ARID = 3000000000"), "1");
    EXPECT_EQ(Definition("ORIGIN", "ORID"),
              (std::vector<std::string>{"NO", "(none)", "auto_increment", "origin id", "INT(11)"}));
    // MariaDB's catalogue keeps the quotes of a text default, so this one reads as 'none' in
    // quotes, while (none) above stands for no default at all.
    EXPECT_EQ(Definition("ORIGIN", "COMMENTS"),
              (std::vector<std::string>{"NO", "'none'", "", "free text", "VARCHAR(255)"}));
    EXPECT_EQ(Value("select concat(ORID, ' ', COMMENTS) from ORIGIN"), "7 small");
    EXPECT_EQ(Definition("FILELIST", "CALPER").back(), "DOUBLE");
    EXPECT_EQ(Value("select CALPER from FILELIST"), "5");
}

// What a MODIFY drops unless it repeats it, and what it cannot repeat safely.
TEST_P(MariaDbTypeChange, ModifyKeepsChecksCompressionAndDefaultsAndLeavesWhatItCannotProve) {
    const bool noBackslashEscapes = std::string(GetParam().mode) == "NO_BACKSLASH_ESCAPES";
    // A backslash normally starts an escape, so C:\data\n needs its backslashes doubled; under
    // NO_BACKSLASH_ESCAPES each stands for itself. Both spellings store the same text. A MODIFY
    // that repeated it with the wrong escaping would turn \n into a line break or double the
    // backslashes.
    const std::string path = noBackslashEscapes ? "'C:\\data\\n'" : "'C:\\\\data\\\\n'";
    // Every element is a std::string, since one is joined with path at run time and the list needs
    // a single type. Used as a number, an ENUM gives the position of its member and a SET its
    // bits: '300' in FOFF counts as 2, and so does '10' in CALIB. Comparing them as numbers would
    // say nothing about their text.
    for (const std::string& sql : {
             std::string("alter table SITE modify DNORTH FLOAT CHECK (DNORTH < 100)"),
             std::string("alter table SITE drop DEAST"),
             std::string("alter table SITE add DEAST FLOAT AS (DNORTH * 2) VIRTUAL"),
             std::string("alter table SITE modify STANAME VARCHAR(40) COMPRESSED"),
             "alter table SITE add UNDERGROUND VARCHAR(200) DEFAULT " + path,
             std::string("alter table FILELIST modify FOFF ENUM('1', '300', '1.5')"),
             std::string("alter table FILELIST add CALIB SET('1', '10')"),
             std::string("insert into FILELIST (NINDEX, STA, FOFF, CALIB) values (2, 'BBB', "
                         "'300', '10')"),
         }) {
        ASSERT_EQ(session->Exec(sql), std::nullopt) << sql;
    }
    zaq::test::ScriptedPlatform platform;
    CheckSummary run = CheckDatabase();
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    // DEAST, FOFF and CALIB come on top of the two columns that the fixtures already make the
    // check refuse, COD and ARID.
    EXPECT_EQ(run.refused, 5);
    for (const char* line : {
             "Type of column DNORTH (table SITE) has been changed to DOUBLE\r\n",
             "Type of column STANAME (table SITE) has been changed to VARCHAR(50)\r\n",
             "Type of column UNDERGROUND (table SITE) has been changed to VARCHAR(250)\r\n",
             "Type of column DEAST (table SITE) hasn't been changed to DOUBLE: it is a generated "
             "column\r\n",
             "Type of column FOFF (table FILELIST) hasn't been changed to INT: values of an ENUM "
             "or SET column can't be checked\r\n",
             "Type of column CALIB (table FILELIST) hasn't been changed to DOUBLE: values of an "
             "ENUM or SET column can't be checked\r\n",
         }) {
        EXPECT_NE(platform.report.find(line), std::string::npos) << line;
    }

    // 500 breaks the rule DNORTH < 100, so a refused insert proves that the CHECK outlived the
    // change to DOUBLE. The next insert, with 5, shows that ordinary values still pass.
    EXPECT_NE(session->Exec("insert into SITE (NINDEX, STA, DNORTH) values (9, 'ZZZ', 500)"),
              std::nullopt);
    ASSERT_EQ(session->Exec("insert into SITE (NINDEX, STA, DNORTH) values (10, 'YYY', 5)"),
              std::nullopt);
    EXPECT_EQ(Value("select DEAST from SITE where NINDEX = 10"), "10");
    // The insert gave no UNDERGROUND, so the row holds the default. char(92) is the backslash,
    // written without one so that the comparison means the same in each sql_mode.
    EXPECT_EQ(Value("select UNDERGROUND = concat('C:', char(92), 'data', char(92), 'n') from "
                    "SITE where NINDEX = 10"),
              "1");
    auto create = session->Query("show create table SITE");
    ASSERT_FALSE(create.empty());
    ASSERT_EQ(create[0].size(), 2u);
    EXPECT_NE(create[0][1].find("`STANAME` varchar(50) /*M!100301 COMPRESSED*/"), std::string::npos)
        << create[0][1];
    EXPECT_EQ(Value("select concat(FOFF, ' ', CALIB) from FILELIST where NINDEX = 2"), "300 10");
}

// MariaDB converts the DEFAULT a MODIFY repeats as it converts a value, in every sql_mode,
// without a word: VARCHAR DEFAULT '1.5' became INT DEFAULT 2.
TEST_P(MariaDbTypeChange, ModifyIsHeldBackWhenTheNewTypeWouldChangeTheDefault) {
    // These two changes are judged by their defaults: 1.5 cannot be an INT, while 0.5 is exact in
    // DOUBLE. Only the first may be held back.
    for (const char* sql : {
             "alter table FILELIST modify FOFF VARCHAR(10) DEFAULT '1.5'",
             "alter table FILELIST modify TEND DECIMAL(10,2) DEFAULT 0.5",
         }) {
        ASSERT_EQ(session->Exec(sql), std::nullopt) << sql;
    }
    zaq::test::ScriptedPlatform platform;
    (void)CheckDatabase();
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_NE(platform.report.find("Type of column FOFF (table FILELIST) hasn't been changed to "
                                   "INT: its default would be changed\r\n"),
              std::string::npos)
        << platform.report;
    EXPECT_NE(platform.report.find("Type of column TEND (table FILELIST) has been changed to "
                                   "DOUBLE\r\n"),
              std::string::npos);
    EXPECT_EQ(Definition("FILELIST", "FOFF"),
              (std::vector<std::string>{"YES", "'1.5'", "", "", "VARCHAR(10)"}));
    EXPECT_EQ(Definition("FILELIST", "TEND"),
              (std::vector<std::string>{"YES", "0.5", "", "", "DOUBLE"}));
}

INSTANTIATE_TEST_SUITE_P(Services, MariaDbTypeChange,
                         ::testing::Values(SqlMode{"Strict", "STRICT_ALL_TABLES"},
                                           SqlMode{"Forgiving", ""},
                                           SqlMode{"NoBackslashEscapes", "NO_BACKSLASH_ESCAPES"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zaq::dbcheck
