/*
 * Pins down how names read from a database are written into statements and into the report, and
 * when a reported column counts as the one a statement names. Most tests walk a table of inputs
 * and expected results; one passes quoted names on through the drop and create statement builders.
 */
#include <gtest/gtest.h>

#include "dbcheck/CheckRun.h"
#include "dbcheck/Identifier.h"
#include "dbcheck/StatementForms.h"

namespace zaq::dbcheck {
namespace {

TEST(Identifier, EveryNameIsQuotedWithTheQuoteDoubledInside) {
    struct Case {
        const char* name;
        const char* quote;
        const char* expected;
    };
    // A quote inside the name is doubled, so x`; drop table SITE; -- stays a single identifier. An
    // empty or blank quote falls back to the double quote.
    const Case cases[] = {
        {"IX_OLD", "\"", "\"IX_OLD\""},
        {"ix_old", "`", "`ix_old`"},
        {"VICTIM", "\"", "\"VICTIM\""},
        {"IX#OLD", "`", "`IX#OLD`"},
        {"A$B#C_9", "\"", "\"A$B#C_9\""},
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
    // An empty name stays empty here, though QuoteIdentifier makes a pair of quotes of it: the
    // builders then write no schema and no dot.
    EXPECT_EQ(run.Quote(""), "");
    EXPECT_EQ(
        DropIndexStatement(DatabaseType::Postgres, "SITE", run.Quote("Ix Old"), run.Quote("")),
        "drop index \"Ix Old\"");
    EXPECT_EQ(DropIndexStatement(DatabaseType::Oracle, "SITE", run.Quote("IX_OLD"), run.Quote("")),
              "drop index \"IX_OLD\"");
    EXPECT_EQ(
        CreateIndexStatement(DatabaseType::Oracle, "FILELIST", "IX_TEND", run.Quote(""), columns),
        "create index IX_TEND on FILELIST(TEND)");
}

TEST(Identifier, ControlCharactersAndBackslashesOfANameAreEscapedForTheReport) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"IX_OLD", "IX_OLD"},
        {"ix\n-- drop table canary;", "ix\\n-- drop table canary;"},
        {"a\r\tb", "a\\r\\tb"},
        {"bell\x07\x1B\x7F", "bell\\x07\\x1B\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"c1\xC2\x85x", "c1\\u0085x"},
        {"ls\xE2\x80\xA8ps\xE2\x80\xA9", "ls\\u2028ps\\u2029"},
        {"\xD0\x98\xD0\x94 \xE2\x80\x94", "\xD0\x98\xD0\x94 \xE2\x80\x94"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EscapeForReport(c.text), c.shown);
    }
}

// PostgreSQL folds an unquoted name to lower case and keeps a quoted one as written; MySQL,
// MS SQL Server, Access and SQLite take column names in any case.
TEST(Identifier, AnUnquotedColumnNamesTheColumnItsServerFindsForIt) {
    struct Case {
        DatabaseType type;
        const char* reported;
        bool named;
    };
    // The statement's name is LCODE throughout. For PostgreSQL it means lcode exactly, so even a
    // trailing blank differs; the others, Undefined included, ignore case, but LCODES is still
    // another column.
    const Case cases[] = {
        {DatabaseType::Postgres, "lcode", true},  {DatabaseType::Postgres, "LCODE", false},
        {DatabaseType::Postgres, "Lcode", false}, {DatabaseType::Postgres, "lcode ", false},
        {DatabaseType::MySql, "lcode", true},     {DatabaseType::MySql, "LCODE", true},
        {DatabaseType::MsSql, "Lcode", true},     {DatabaseType::Undefined, "lcode", true},
        {DatabaseType::Access, "LCODE", true},    {DatabaseType::MySql, "LCODES", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(LogWord(c.type)) + " " + c.reported);
        EXPECT_EQ(UnquotedNames(c.type, "LCODE", c.reported), c.named);
    }
}

}  // namespace
}  // namespace zaq::dbcheck
