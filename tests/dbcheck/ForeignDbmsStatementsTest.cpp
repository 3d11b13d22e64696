// The statements a whole check run sends to the DBMSs no server of which runs here. A driver
// over SQLite (tests/support/ForeignDbmsDriver.cpp) answers as that DBMS, so the check reads
// real columns and indexes, and records every statement; the structure changes are only
// recorded. The expected statements are written from each DBMS's documented syntax.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DbcheckTestSupport.h"
#include "dbcheck/CheckDatabase.h"
#include "settings/Settings.h"
#include "support/OdbcSandbox.h"
#include "support/OdbcSession.h"
#include "support/ScriptedPlatform.h"

namespace zaq::dbcheck {
namespace {

struct Foreign {
    const char* name;
    // What the DBMS's own ODBC driver reports.
    const char* dbmsName;
    const char* quoteChar;
    const char* schema;  // TABLE_SCHEM of its catalogue rows; "" when it has none
    // The column catalogue's type words on this DBMS, for the fixture.
    const char* floating;
    const char* dateTime;
    const char* logWord;
    // The structure changes of a run on the fixture, in order.
    std::vector<std::string> changes;
};

void PrintTo(const Foreign& f, std::ostream* out) {
    *out << f.name;
}

// Oracle: ALTER TABLE ... MODIFY keeps a column's NOT NULL (and refuses to be told it again,
// ORA-01442); an index is qualified by its owner's schema. SQL Server: ALTER COLUMN without
// NULL or NOT NULL makes the column nullable, so a NOT NULL column says so again; DROP INDEX
// table.index. Access: ALTER TABLE ... ALTER, DROP INDEX index ON table, names quoted in
// back quotes, no schemas.
const Foreign kForeign[] = {
    {"Oracle",
     "Oracle",
     "\"",
     "ZAQ",
     "FLOAT",
     "DATE",
     "oracle",
     {
         "alter table FILELIST modify CALPER FLOAT",
         "alter table SITE modify NINDEX INT",
         "alter table SITE modify COD VARCHAR(6)",
         "alter table SITECHAN add LCODE VARCHAR(8)",
         "drop index \"ZAQ\".\"IX_OLD\"",
         "create index \"ZAQ\".IX_TEND on \"ZAQ\".FILELIST(TEND)",
         "drop index \"ZAQ\".\"IX_SITECHAN\"",
         "create index \"ZAQ\".IX_SITECHAN on \"ZAQ\".SITECHAN(NINDEX,STA,CHAN)",
     }},
    {"MsSql",
     "Microsoft SQL Server",
     "\"",
     "dbo",
     "FLOAT",
     "DATETIME",
     "MS SQL Server",
     {
         "alter table FILELIST alter column CALPER FLOAT NOT NULL",
         "alter table SITE alter column NINDEX INT",
         "alter table SITE alter column COD VARCHAR(6)",
         "alter table SITECHAN add LCODE VARCHAR(8)",
         "drop index SITE.\"IX_OLD\"",
         "create index IX_TEND on FILELIST(TEND)",
         "drop index SITECHAN.\"IX_SITECHAN\"",
         "create index IX_SITECHAN on SITECHAN(NINDEX,STA,CHAN)",
     }},
    {"Access",
     "ACCESS",
     "`",
     "",
     "DOUBLE",
     "DATETIME",
     "access",
     {
         "alter table FILELIST alter CALPER DOUBLE",
         "alter table SITE alter NINDEX INT",
         "alter table SITE alter COD VARCHAR(6)",
         "alter table SITECHAN add LCODE VARCHAR(8)",
         "drop index `IX_OLD` on SITE",
         "create index IX_TEND on FILELIST(TEND)",
         "drop index `IX_SITECHAN` on SITECHAN",
         "create index IX_SITECHAN on SITECHAN(NINDEX,STA,CHAN)",
     }},
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool ChangesStructure(const std::string& sql) {
    for (const char* word : {"alter ", "create ", "drop "}) {
        if (sql.rfind(word, 0) == 0) {
            return true;
        }
    }
    return false;
}

class ForeignDbmsStatements : public ::testing::TestWithParam<Foreign> {
protected:
    void SetUp() override {
        const Foreign& f = GetParam();
        const std::string database = odbc.directory().file("zaq.sqlite");
        odbc.AddSystemSource(PlainSource(), "Driver=SQLite3\nDatabase=" + database);
        odbc.AddSystemSource(ForeignSource(),
                             std::string("Driver=ZAQ Foreign DBMS\n") + "Database=" + database +
                                 "\nDbmsName=" + f.dbmsName + "\nQuoteChar=" + f.quoteChar +
                                 "\nSchema=" + f.schema + "\nRecord=" + Record());
        zaq::test::OdbcSession session(PlainSource(), "", "");
        ASSERT_EQ(session.error(), "");
        const std::string fixture =
            Replaced(Replaced(test::ReadFixture("foreign.sql"), "{FLOAT}", f.floating), "{DATE}",
                     f.dateTime);
        ASSERT_EQ(session.ExecScript(fixture), std::nullopt);
        ResetGlobalSettings();
        GlobalSettings().dataSource = ForeignSource();
    }
    void TearDown() override { ResetGlobalSettings(); }

    // The driver manager keeps what it found for a name for the rest of the process: each
    // case names its data sources anew.
    std::string PlainSource() const { return "zaq_plain_" + m_case; }
    std::string ForeignSource() const { return "zaq_as_" + m_case; }
    std::string Record() const { return odbc.directory().file("statements.sql"); }

    const std::string m_case = std::string(GetParam().name) + std::to_string(++s_cases);
    static inline int s_cases = 0;
    zaq::test::OdbcSandbox odbc{"[SQLite3]\nDriver=" ZAQ_SQLITE_ODBC_DRIVER
                                "\n\n[ZAQ Foreign DBMS]\nDriver=" ZAQ_FOREIGN_DBMS_DRIVER "\n"};
};

TEST_P(ForeignDbmsStatements, FirstRunSendsTheStructureChangesInTheDbmssOwnSyntax) {
    const Foreign& f = GetParam();
    zaq::test::ScriptedPlatform platform;
    const CheckSummary summary = CheckDatabase();

    const std::vector<std::string> sent = Lines(Record());
    std::vector<std::string> changes;
    std::string all;
    for (const std::string& sql : sent) {
        all += sql + "\n";
        if (ChangesStructure(sql)) {
            changes.push_back(sql);
        }
    }
    EXPECT_EQ(changes, f.changes) << "every statement sent:\n" << all;
    EXPECT_TRUE(summary.connected);
    // FILELIST.FOFF's 1.5 is held back.
    EXPECT_EQ(summary.refused, 1);
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes.front().text;
    EXPECT_EQ(CurrentDatabaseType(), RecognizeDatabaseType(f.dbmsName));
}

// The catalogue answers came from SQLite: what matches is found, what differs is reported.
TEST_P(ForeignDbmsStatements, FirstRunReportsWhatTheCatalogueShowed) {
    const Foreign& f = GetParam();
    zaq::test::ScriptedPlatform platform;
    (void)CheckDatabase();
    const std::string& report = platform.report;
    EXPECT_EQ(report.rfind(std::string("Trying to get database type...\r\nDatabase type: ") +
                               f.logWord + "\r\n",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("Type of column CALPER (table FILELIST) has been changed to " +
                          std::string(f.floating) + "\r\n"),
              std::string::npos);
    // The server's own conversion is not trusted: SQL Server truncates 1.5 to 1 unasked.
    EXPECT_NE(report.find("Type of column FOFF (table FILELIST) hasn't been changed to INT: 1 row "
                          "holds a value that would be changed or lost\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Type of column NINDEX (table SITE) has been changed to INT\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Column LCODE has been added to table SITECHAN.\r\nType: VARCHAR(8)\r\n"),
              std::string::npos);
    EXPECT_EQ(report.find("Type of column ONDATE"), std::string::npos);
    for (const char* found : {"IX_SITE (table: SITE)", "IX_ORIGIN (table: ORIGIN)",
                              "IX_TBEGINTEND (table: FILELIST)"}) {
        EXPECT_NE(report.find(std::string("Index ") + found + " has been found\r\n"),
                  std::string::npos)
            << found;
    }
    EXPECT_TRUE(report.ends_with("\r\nChecking complete..."));
}

INSTANTIATE_TEST_SUITE_P(Dbms, ForeignDbmsStatements, ::testing::ValuesIn(kForeign),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zaq::dbcheck
