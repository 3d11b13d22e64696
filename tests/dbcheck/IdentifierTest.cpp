#include <gtest/gtest.h>

#include "dbcheck/CheckRun.h"
#include "dbcheck/Identifier.h"
#include "dbcheck/StatementForms.h"

namespace zaq::dbcheck {
namespace {

TEST(Identifier, PlainNamesStandAndOthersAreQuotedWithTheQuoteDoubledInside) {
    struct Case {
        const char* name;
        const char* quote;
        const char* expected;
    };
    const Case cases[] = {
        {"IX_OLD", "\"", "IX_OLD"},
        {"ix_old", "`", "ix_old"},
        {"A$B#C_9", "\"", "A$B#C_9"},
        {"_X", "\"", "_X"},
        {"9LIVES", "\"", "\"9LIVES\""},
        {"IX OLD", "\"", "\"IX OLD\""},
        {"{GUID}", "`", "`{GUID}`"},
        {"a\"b", "\"", "\"a\"\"b\""},
        {"x; drop table SITE", "\"", "\"x; drop table SITE\""},
        {"x`; drop table SITE; --", "`", "`x``; drop table SITE; --`"},
        {"IX-OLD", "", "\"IX-OLD\""},
        {"IX-OLD", " ", "\"IX-OLD\""},
        {"\xC8\xC4", "\"", "\"\xC8\xC4\""},
        {"", "\"", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteIdentifier(c.name, c.quote), c.expected);
    }
}

// A driver that reports no schema for the table's rows leaves the statement unqualified.
TEST(Identifier, NoSchemaReportedLeavesDropAndCreateUnqualified) {
    CheckRun run;
    const std::string_view columns[] = {"TEND"};
    EXPECT_EQ(run.Quote(""), "");
    EXPECT_EQ(
        DropIndexStatement(DatabaseType::Postgres, "SITE", run.Quote("Ix Old"), run.Quote("")),
        "drop index \"Ix Old\"");
    EXPECT_EQ(DropIndexStatement(DatabaseType::Oracle, "SITE", run.Quote("IX_OLD"), run.Quote("")),
              "drop index IX_OLD");
    EXPECT_EQ(CreateIndexStatement(DatabaseType::Oracle, "FILELIST", run.Quote("IX_TEND"),
                                   run.Quote(""), columns),
              "create index IX_TEND on FILELIST(TEND)");
}

}  // namespace
}  // namespace zaq::dbcheck
