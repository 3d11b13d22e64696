/*
 * Checks, without a database, which column changes need a count of their stored values before they
 * are made. ChangedValueCondition answers with a SQL condition when values must be counted and
 * with nullopt when the change cannot lose any, so most tests here compare only whether an answer
 * is present. The first test draws on the shared kValueGuardCases table; the others carry their
 * own small tables. The last test covers UnprovableReason, which turns facts about a PostgreSQL
 * column into the reason why a count over it would prove nothing.
 */
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "ValueGuardCases.h"
#include "dbcheck/ValueLoss.h"

namespace zaq::dbcheck {
namespace {

using enum DatabaseType;

TEST(ValueLoss, EveryChangeThatLostAValueOnTheServerIsCounted) {
    for (const test::ValueGuardCase& c : test::kValueGuardCases) {
        SCOPED_TRACE(std::string(c.presentType) + " -> " + c.wanted + " " + c.value);
        if (c.lost) {
            // Only rows marked lost are asserted. A row that kept its value may still yield a
            // condition, because whether a count is needed depends on the types and not on the one
            // value.
            EXPECT_TRUE(ChangedValueCondition(c.dbms, c.dataType, "C", c.wanted).has_value());
        }
    }
}

TEST(ValueLoss, PureWideningsNeedNoCount) {
    struct Case {
        DatabaseType dbms;
        int dataType;
        const char* wanted;
    };
    const Case cases[] = {
        {Postgres, SQL_SMALLINT, "INT"}, {Postgres, SQL_INTEGER, "FLOAT"},
        {Postgres, SQL_REAL, "FLOAT"},   {Postgres, SQL_TYPE_DATE, "DATE"},
        {MySql, SQL_INTEGER, "DOUBLE"},  {MySql, SQL_SMALLINT, "DOUBLE"},
        {MySql, SQL_REAL, "DOUBLE"},     {MySql, SQL_TYPE_DATE, "DATETIME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + " -> " + c.wanted);
        EXPECT_EQ(ChangedValueCondition(c.dbms, c.dataType, "C", c.wanted), std::nullopt);
    }
}

TEST(ValueLoss, TypesTheGuardDoesNotKnowAreCountedAllTheSame) {
    struct Case {
        DatabaseType dbms;
        int dataType;
        const char* wanted;
    };
    // An unknown pair must never come back as nullopt, since that would read as "nothing can be
    // lost" and let the change through without a count.
    const Case cases[] = {
        // targets it has no form for
        {Postgres, SQL_INTEGER, "BIGINT"},
        {Postgres, SQL_INTEGER, "DOUBLE"},
        {Postgres, SQL_VARCHAR, "NUMERIC(10,2)"},
        {Postgres, SQL_INTEGER, "INT(11)"},
        {Postgres, SQL_VARCHAR, "VARCHAR"},
        {MySql, SQL_INTEGER, "BIGINT"},
        {MySql, SQL_INTEGER, "FLOAT"},
        {MySql, SQL_WVARCHAR, "VARCHAR(n)"},
        // present types it has no conversion for
        {Postgres, SQL_VARBINARY, "VARCHAR(50)"},
        {Postgres, SQL_BIT, "INT"},
        {MySql, SQL_LONGVARBINARY, "DOUBLE"},
        {MySql, SQL_TYPE_TIME, "DATETIME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + " -> " + c.wanted);
        EXPECT_TRUE(ChangedValueCondition(c.dbms, c.dataType, "C", c.wanted).has_value());
    }
}

// SQL Server's own documentation: a float converted to an int is truncated, without an error.
TEST(ValueLoss, DbmsWhoseConversionsWereNotMeasuredCountEveryValueUnlessTheChangeWidens) {
    struct Case {
        int dataType;
        std::optional<long> size;
        const char* wanted;
        bool counted;
    };
    // Size decides between text types: 4 into VARCHAR(6) and 6 into VARCHAR(6) fit, 20 into
    // VARCHAR(8) does not, and an absent size counts as not fitting. Wide text of size 8 is
    // counted even for VARCHAR(8). INTEGER to BIGINT is counted too, although it widens.
    const Case cases[] = {
        {SQL_DOUBLE, 53, "INT", true},          {SQL_DECIMAL, 30, "FLOAT", true},
        {SQL_VARCHAR, 20, "INT", true},         {SQL_VARCHAR, 20, "VARCHAR(8)", true},
        {SQL_WVARCHAR, 8, "VARCHAR(8)", true},  {SQL_VARCHAR, std::nullopt, "VARCHAR(8)", true},
        {SQL_BIGINT, 19, "INT", true},          {SQL_TYPE_TIMESTAMP, 23, "DATE", true},
        {SQL_INTEGER, 10, "BIGINT", true},      {SQL_VARCHAR, 4, "VARCHAR(6)", false},
        {SQL_CHAR, 6, "VARCHAR(6)", false},     {SQL_SMALLINT, 5, "INT", false},
        {SQL_INTEGER, 10, "FLOAT", false},      {SQL_REAL, 24, "DOUBLE", false},
        {SQL_TYPE_DATE, 10, "DATETIME", false},
    };
    for (DatabaseType dbms : {Access, MsSql, Oracle, Undefined}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(LogWord(dbms)) + " " + std::to_string(c.dataType) + " -> " +
                         c.wanted);
            EXPECT_EQ(ChangedValueCondition(dbms, c.dataType, "C", c.wanted, c.size).has_value(),
                      c.counted);
        }
    }
    // The condition holds for every row, so the count becomes the number of rows looked at.
    EXPECT_EQ(ChangedValueCondition(MsSql, SQL_DOUBLE, "C", "INT", 53), "1 = 1");
}

TEST(ValueLoss, ColumnsWhoseRowsTheCheckMayNotAllSeeAreNotProved) {
    struct Case {
        PostgresColumnFacts facts;
        const char* reason;
    };
    // The facts are positional. In the second row both the first and the last are false, and the
    // expected text shows that a column not found is reported ahead of unreadable values.
    const Case cases[] = {
        {{true, false, false, true}, ""},
        {{false, false, false, false},
         "the column couldn't be found where the statement would "
         "change it"},
        {{true, true, false, true}, "it is a generated column"},
        {{true, false, true, true}, "row-level security may hide rows of the table from the check"},
        {{true, false, false, false}, "its values may not be read"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnprovableReason(c.facts), c.reason);
    }
}

}  // namespace
}  // namespace zaq::dbcheck
