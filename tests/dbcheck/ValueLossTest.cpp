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

TEST(ValueLoss, DbmsWhoseConversionsWereNotMeasuredLeaveTheGuardToTheServer) {
    for (DatabaseType dbms : {Access, MsSql, Oracle, Undefined}) {
        EXPECT_EQ(ChangedValueCondition(dbms, SQL_DOUBLE, "C", "INT"), std::nullopt);
    }
}

TEST(ValueLoss, ColumnsWhoseRowsTheCheckMayNotAllSeeAreNotProved) {
    struct Case {
        PostgresColumnFacts facts;
        const char* reason;
    };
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
