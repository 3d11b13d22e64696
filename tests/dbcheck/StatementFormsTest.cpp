/*
 * Pins the exact SQL text that the statement builders return for the database types, without any
 * server. The tests run tables of cases, or loop over kAllDatabaseTypes, and compare whole
 * strings, so a changed space or comma fails too. SCOPED_TRACE with Name tells which type a
 * failure belongs to.
 */
#include <gtest/gtest.h>

#include "dbcheck/StatementForms.h"

namespace zaq::dbcheck {
namespace {

using enum DatabaseType;

// There is no default label, so a compiler that checks switches over enums can point out a new
// type that is not handled here. Undefined leaves the switch and takes the final return.
const char* Name(DatabaseType type) {
    switch (type) {
        case Access:
            return "Access";
        case MsSql:
            return "MsSql";
        case Oracle:
            return "Oracle";
        case MySql:
            return "MySql";
        case Postgres:
            return "Postgres";
        case Undefined:
            break;
    }
    return "Undefined";
}

TEST(StatementForms, MissingColumnIsAddedAlikeOnEveryType) {
    for (DatabaseType type : kAllDatabaseTypes) {
        SCOPED_TRACE(Name(type));
        // The second argument chooses the form: true adds a column, false changes the type of an
        // existing one.
        EXPECT_EQ(AlterColumnStatement(type, true, "FILELIST", "LCODE", "VARCHAR(8)"),
                  "alter table FILELIST add LCODE VARCHAR(8)");
    }
}

TEST(StatementForms, TypeChangeTakesTheFormOfEachType) {
    struct Case {
        DatabaseType type;
        const char* statement;
    };
    // Access and Undefined share the plain "alter"; Oracle and MySQL say "modify"; SQL Server
    // needs the word "column" and PostgreSQL the word "type".
    const Case cases[] = {
        {Access, "alter table SITE alter ONDATE DATE"},
        {MsSql, "alter table SITE alter column ONDATE DATE"},
        {Oracle, "alter table SITE modify ONDATE DATE"},
        {MySql, "alter table SITE modify ONDATE DATE"},
        {Postgres, "alter table SITE alter ONDATE type DATE"},
        {Undefined, "alter table SITE alter ONDATE DATE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.type));
        EXPECT_EQ(AlterColumnStatement(c.type, false, "SITE", "ONDATE", "DATE"), c.statement);
    }
    EXPECT_EQ(AlterColumnStatement(MsSql, false, "ARRIVAL", "ML", "FLOAT"),
              "alter table ARRIVAL alter column ML FLOAT");
}

// NULLABLE as SQLColumns reports it: SQL_NO_NULLS 0, SQL_NULLABLE 1, SQL_NULLABLE_UNKNOWN 2.
TEST(StatementForms, OnlySqlServerSaysNotNullAgainForAColumnThatHoldsNoNulls) {
    struct Case {
        DatabaseType type;
        // Empty when the driver reports NULL for NULLABLE, which is treated like "unknown".
        std::optional<int> nullable;
        const char* kept;
    };
    // Under the usual ANSI settings SQL Server makes a column nullable when "alter column" leaves
    // out NOT NULL, so a known 0 must be repeated. Values 1, 2 and none add nothing. The expected
    // text starts with a space because it is appended directly to the type.
    const Case cases[] = {
        {MsSql, 0, " NOT NULL"}, {MsSql, 1, ""},    {MsSql, 2, ""}, {MsSql, std::nullopt, ""},
        {Oracle, 0, ""},         {Postgres, 0, ""}, {MySql, 0, ""}, {Access, 0, ""},
        {Undefined, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.type)) + " NULLABLE " +
                     (c.nullable ? std::to_string(*c.nullable) : "NULL"));
        EXPECT_EQ(KeptNullability(c.type, c.nullable), c.kept);
    }
    // Joins both builders: FLOAT plus " NOT NULL". Calls without the last argument add no suffix.
    EXPECT_EQ(AlterColumnStatement(MsSql, false, "FILELIST", "CALPER", "FLOAT",
                                   KeptNullability(MsSql, 0)),
              "alter table FILELIST alter column CALPER FLOAT NOT NULL");
}

TEST(StatementForms, DropTakesTheFormOfEachType) {
    struct Case {
        DatabaseType type;
        const char* schema;
        const char* statement;
    };
    // A schema shows up for Oracle and PostgreSQL only, and an empty one must leave no stray dot:
    // "S" gives S.IX_OLD, "" gives IX_OLD. SQL Server puts the table before the index, and the
    // rest name it after "on".
    const Case cases[] = {
        {Access, "S", "drop index IX_OLD on SITE"},
        {MsSql, "S", "drop index SITE.IX_OLD"},
        {Oracle, "S", "drop index S.IX_OLD"},
        {MySql, "S", "drop index IX_OLD on SITE"},
        {Postgres, "public", "drop index public.IX_OLD"},
        {Postgres, "", "drop index IX_OLD"},
        {Undefined, "", "drop index IX_OLD on SITE"},
        {MsSql, "", "drop index SITE.IX_OLD"},
        {MySql, "", "drop index IX_OLD on SITE"},
        {Oracle, "", "drop index IX_OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.type)) + " schema '" + c.schema + "'");
        EXPECT_EQ(DropIndexStatement(c.type, "SITE", "IX_OLD", c.schema), c.statement);
    }
}

TEST(StatementForms, CreateTakesTheFormOfEachTypeWithTheColumnsInCatalogueOrder) {
    const std::string_view one[] = {"TEND"};
    // Deliberately not alphabetical: sorted columns would read CHAN,NINDEX,STA and fail. The order
    // decides which searches an index can serve.
    const std::string_view three[] = {"NINDEX", "STA", "CHAN"};
    for (DatabaseType type : kAllDatabaseTypes) {
        SCOPED_TRACE(Name(type));
        // Oracle alone puts the schema before both the index and the table; the other types must
        // ignore "S" and "public".
        if (type == Oracle) {
            EXPECT_EQ(CreateIndexStatement(type, "FILELIST", "IX_TEND", "S", one),
                      "create index S.IX_TEND on S.FILELIST(TEND)");
            EXPECT_EQ(CreateIndexStatement(type, "SITECHAN", "IX_SITECHAN", "S", three),
                      "create index S.IX_SITECHAN on S.SITECHAN(NINDEX,STA,CHAN)");
        } else {
            EXPECT_EQ(CreateIndexStatement(type, "FILELIST", "IX_TEND", "S", one),
                      "create index IX_TEND on FILELIST(TEND)");
            EXPECT_EQ(CreateIndexStatement(type, "SITECHAN", "IX_SITECHAN", "public", three),
                      "create index IX_SITECHAN on SITECHAN(NINDEX,STA,CHAN)");
        }
    }
    // With no schema, Oracle's statement is the same as everyone else's, without a leading dot on
    // either name.
    EXPECT_EQ(CreateIndexStatement(Oracle, "FILELIST", "IX_TEND", "", one),
              "create index IX_TEND on FILELIST(TEND)");
}

}  // namespace
}  // namespace zaq::dbcheck
