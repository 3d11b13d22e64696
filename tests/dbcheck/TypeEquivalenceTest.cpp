/*
 * Checks SameColumnType, which decides whether a column, as a driver describes it, already has the
 * type the catalogue asks for. Each test walks a table of cases, and Expect turns one case into a
 * ReportedType, calls the function and compares the answer. No database is involved: the
 * descriptions are typed in, so the tests need no driver. The first table lists pairs that must
 * count as equal, the second near misses, the third differences of letter case.
 */
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "dbcheck/TypeEquivalence.h"

namespace zaq::dbcheck {
namespace {

using enum DatabaseType;

// typeName, dataType, size and digits are what the driver says about the existing column; wanted
// is the type text to compare it with, and same the expected answer.
struct Case {
    DatabaseType dbms;
    const char* typeName;
    int dataType;
    // std::nullopt means that the driver gave no size. A wanted type with a length must then count
    // as different, as the varchar case without a size in the second table shows.
    std::optional<long> size;
    std::optional<int> digits;
    const char* wanted;
    bool same;
};

void Expect(const Case& c) {
    // All cases of a table run in one test, so the trace is what names the failing one. A missing
    // size prints as -1 and the DBMS as its enum number.
    SCOPED_TRACE(std::string(c.typeName) + "/" + std::to_string(c.size.value_or(-1)) + " vs " +
                 c.wanted + " on " + std::to_string(static_cast<int>(c.dbms)));
    ReportedType present{c.typeName, c.dataType, c.size, c.digits};
    EXPECT_EQ(SameColumnType(c.dbms, present, c.wanted), c.same);
}

// What each driver reports for a column made with the catalogue's own type text.
TEST(TypeEquivalence, ColumnsMadeWithTheCatalogueTypeCountAsEqual) {
    // One wanted text has another native name on each DBMS: Oracle, for instance, has INT only as
    // NUMBER with size 38 and digits 0. Size matters for INT there, but not where the native name
    // settles the type, so 10 for int4 and 9 for SQLite's INT are both fine. The SQLite VARCHAR
    // rows carry the length twice, in the name and in size.
    const Case cases[] = {
        // psqlODBC, measured
        {Postgres, "varchar", SQL_VARCHAR, 8, std::nullopt, "VARCHAR(8)", true},
        {Postgres, "int4", SQL_INTEGER, 10, 0, "INT", true},
        {Postgres, "float8", SQL_FLOAT, 17, 0, "FLOAT", true},
        {Postgres, "date", SQL_TYPE_DATE, 10, std::nullopt, "DATE", true},
        // MariaDB Connector/ODBC (Unicode), measured
        {MySql, "VARCHAR", SQL_WVARCHAR, 8, std::nullopt, "VARCHAR(8)", true},
        {MySql, "INT", SQL_INTEGER, 10, 0, "INT", true},
        {MySql, "DOUBLE", SQL_DOUBLE, 15, std::nullopt, "DOUBLE", true},
        {MySql, "DATETIME", SQL_TYPE_TIMESTAMP, 19, std::nullopt, "DATETIME", true},
        // SQLite driver reports the declared text, measured
        {Undefined, "VARCHAR(8)", SQL_VARCHAR, 8, 10, "VARCHAR(8)", true},
        {Undefined, "varchar(250)", SQL_VARCHAR, 250, 10, "VARCHAR(250)", true},
        {Undefined, "INT", SQL_INTEGER, 9, 10, "INT", true},
        {Undefined, "DOUBLE", SQL_DOUBLE, 53, 10, "DOUBLE", true},
        {Undefined, "DATETIME", SQL_TYPE_TIMESTAMP, 3, 10, "DATETIME", true},
        // SQL Server drivers
        {MsSql, "varchar", SQL_VARCHAR, 50, std::nullopt, "VARCHAR(50)", true},
        {MsSql, "int", SQL_INTEGER, 10, 0, "INT", true},
        {MsSql, "int identity", SQL_INTEGER, 10, 0, "INT", true},
        {MsSql, "float", SQL_FLOAT, 53, std::nullopt, "FLOAT", true},
        {MsSql, "datetime", SQL_TYPE_TIMESTAMP, 23, 3, "DATETIME", true},
        // Oracle's driver
        {Oracle, "VARCHAR2", SQL_VARCHAR, 16, std::nullopt, "VARCHAR(16)", true},
        {Oracle, "NUMBER", SQL_DECIMAL, 38, 0, "INT", true},
        {Oracle, "FLOAT", SQL_FLOAT, 126, std::nullopt, "FLOAT", true},
        {Oracle, "DATE", SQL_TYPE_TIMESTAMP, 19, 0, "DATE", true},
        // Access driver
        {Access, "VARCHAR", SQL_VARCHAR, 4, std::nullopt, "VARCHAR(4)", true},
        {Access, "INTEGER", SQL_INTEGER, 10, 0, "INT", true},
        {Access, "COUNTER", SQL_INTEGER, 10, 0, "INT", true},
        {Access, "DOUBLE", SQL_DOUBLE, 53, std::nullopt, "DOUBLE", true},
        {Access, "DATETIME", SQL_TIMESTAMP, 19, 0, "DATETIME", true},
        // a driver the check does not know, reporting name and length apart
        {Undefined, "VARCHAR", SQL_VARCHAR, 8, std::nullopt, "VARCHAR(8)", true},
    };
    for (const Case& c : cases) {
        Expect(c);
    }
}

TEST(TypeEquivalence, OtherLengthsOtherFamiliesAndOtherDbmsNamesDiffer) {
    // float4 and real are floating-point too but hold fewer digits than the wanted type. Oracle's
    // NUMBER fails as INT with size 10 and also with digits 2, so both numbers must be looked at.
    // 8000 against VARCHAR(8) catches a comparison that stops after the first digit. INT(10)
    // differs from int4 although the driver reports size 10, because a type without a length must
    // not borrow the size.
    const Case cases[] = {
        {Postgres, "varchar", SQL_VARCHAR, 6, std::nullopt, "VARCHAR(8)", false},
        {Postgres, "varchar", SQL_VARCHAR, std::nullopt, std::nullopt, "VARCHAR(8)", false},
        {Postgres, "int4", SQL_INTEGER, 10, 0, "FLOAT", false},
        {Postgres, "float4", SQL_REAL, 9, 0, "FLOAT", false},
        {Postgres, "timestamp", SQL_TYPE_TIMESTAMP, 26, 6, "DATE", false},
        {Postgres, "bpchar", SQL_CHAR, 8, std::nullopt, "VARCHAR(8)", false},
        {MySql, "VARCHAR", SQL_WVARCHAR, 6, std::nullopt, "VARCHAR(8)", false},
        {MySql, "INT", SQL_INTEGER, 10, 0, "DOUBLE", false},
        {MySql, "FLOAT", SQL_REAL, 7, std::nullopt, "DOUBLE", false},
        {MySql, "TIMESTAMP", SQL_TYPE_TIMESTAMP, 19, std::nullopt, "DATETIME", false},
        {MySql, "DATE", SQL_TYPE_DATE, 10, std::nullopt, "DATETIME", false},
        {Undefined, "VARCHAR(6)", SQL_VARCHAR, 6, 10, "VARCHAR(8)", false},
        {Undefined, "DOUBLE", SQL_DOUBLE, 53, 10, "INT", false},
        {Undefined, "INTEGER", SQL_INTEGER, 9, 10, "INT", false},
        {MsSql, "real", SQL_REAL, 24, std::nullopt, "FLOAT", false},
        {MsSql, "varchar", SQL_VARCHAR, 8000, std::nullopt, "VARCHAR(8)", false},
        {MsSql, "smalldatetime", SQL_TYPE_TIMESTAMP, 16, 0, "DATETIME", false},
        {Oracle, "NUMBER", SQL_DECIMAL, 10, 0, "INT", false},
        {Oracle, "NUMBER", SQL_DECIMAL, 38, 2, "INT", false},
        {Oracle, "VARCHAR2", SQL_VARCHAR, 8, std::nullopt, "VARCHAR(16)", false},
        {Oracle, "TIMESTAMP(6)", SQL_TYPE_TIMESTAMP, 26, 6, "DATE", false},
        {Access, "SHORT", SQL_SMALLINT, 5, 0, "INT", false},
        {Access, "REAL", SQL_REAL, 24, std::nullopt, "DOUBLE", false},
        // one DBMS's names mean nothing on another
        {MySql, "int4", SQL_INTEGER, 10, 0, "INT", false},
        {Postgres, "NUMBER", SQL_DECIMAL, 38, 0, "INT", false},
        {Undefined, "int4", SQL_INTEGER, 10, 0, "INT", false},
        {Access, "VARCHAR2", SQL_VARCHAR, 8, std::nullopt, "VARCHAR(8)", false},
        // a length the wanted type gives is compared, also where the type takes none
        {MySql, "INT", SQL_INTEGER, 10, 0, "INT(11)", false},
        {Postgres, "int4", SQL_INTEGER, 10, 0, "INT(10)", false},
        {MsSql, "float", SQL_FLOAT, 53, std::nullopt, "FLOAT(24)", false},
    };
    for (const Case& c : cases) {
        Expect(c);
    }
}

// Only the reported name changes case here; the wanted text stays in capitals.
TEST(TypeEquivalence, CaseOfTheLettersDoesNotMatter) {
    const Case cases[] = {
        {Undefined, "varchar(8)", SQL_VARCHAR, 8, 10, "VARCHAR(8)", true},
        {MySql, "double", SQL_DOUBLE, 15, std::nullopt, "DOUBLE", true},
        {Postgres, "INT4", SQL_INTEGER, 10, 0, "INT", true},
        {Oracle, "varchar2", SQL_VARCHAR, 8, std::nullopt, "VARCHAR(8)", true},
    };
    for (const Case& c : cases) {
        Expect(c);
    }
}

}  // namespace
}  // namespace zaq::dbcheck
