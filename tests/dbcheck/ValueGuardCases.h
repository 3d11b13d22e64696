#pragma once

#include <sql.h>
#include <sqlext.h>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck::test {

// One stored value and one type change. lost is what the real server's own conversion did
// to the value (MariaDB 10.11: ALTER TABLE ... MODIFY under sql_mode ''; PostgreSQL 15:
// ALTER TABLE ... TYPE ... USING C::type), written down by hand: the value read back
// otherwise (as text where it was text, as a number where it was a number), or the server
// refused it.
struct ValueGuardCase {
    DatabaseType dbms;
    const char* presentType;  // as the case's table declares the column
    int dataType;             // DATA_TYPE the driver reports for it
    const char* wanted;
    const char* value;  // an SQL literal
    bool lost;
};

inline constexpr ValueGuardCase kValueGuardCases[] = {
    // MariaDB: "[ABCDEFG]" read back "[ABCDEF]", "[1234567]" "[123456]", and so on.
    {DatabaseType::MySql, "varchar(10)", SQL_WVARCHAR, "VARCHAR(6)", "'ABCDEF'", false},
    {DatabaseType::MySql, "varchar(10)", SQL_WVARCHAR, "VARCHAR(6)", "'ABCDEFG'", true},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "VARCHAR(6)", "1.5", false},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "VARCHAR(6)", "1234567", true},
    {DatabaseType::MySql, "int unsigned", SQL_INTEGER, "INT", "2147483647", false},
    {DatabaseType::MySql, "int unsigned", SQL_INTEGER, "INT", "4294967295", true},
    {DatabaseType::MySql, "bigint", SQL_BIGINT, "INT", "2147483647", false},
    {DatabaseType::MySql, "bigint", SQL_BIGINT, "INT", "2147483648", true},
    {DatabaseType::MySql, "bigint", SQL_BIGINT, "INT", "-2147483649", true},
    {DatabaseType::MySql, "decimal(30,20)", SQL_DECIMAL, "INT", "3", false},
    {DatabaseType::MySql, "decimal(30,20)", SQL_DECIMAL, "INT", "1.5", true},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "INT", "2", false},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "INT", "1.5", true},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "INT", "2147483648", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "'7'", false},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "'007'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "'+5'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "' 5'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "'1.5'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "'2147483648'", true},
    {DatabaseType::MySql, "decimal(30,20)", SQL_DECIMAL, "DOUBLE", "0.5", false},
    {DatabaseType::MySql, "decimal(30,20)", SQL_DECIMAL, "DOUBLE", "0.1", false},
    {DatabaseType::MySql, "decimal(30,20)", SQL_DECIMAL, "DOUBLE", "0.12345678901234567890", true},
    {DatabaseType::MySql, "bigint", SQL_BIGINT, "DOUBLE", "9007199254740992", false},
    {DatabaseType::MySql, "bigint", SQL_BIGINT, "DOUBLE", "9007199254740993", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "DOUBLE", "'1.5'", false},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "DOUBLE", "'100'", false},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "DOUBLE", "'0.12345678901234567890'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "DOUBLE", "'9007199254740993'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "DOUBLE", "'1.0e-400'", true},
    {DatabaseType::MySql, "datetime(6)", SQL_TYPE_TIMESTAMP, "DATETIME",
     "'1995-01-01 00:00:00.000001'", true},
    {DatabaseType::MySql, "datetime(6)", SQL_TYPE_TIMESTAMP, "DATETIME", "'1995-01-01 12:00:00'",
     false},
    {DatabaseType::MySql, "varchar(30)", SQL_WVARCHAR, "DATETIME", "'1995-01-01 12:34:56'", false},
    {DatabaseType::MySql, "varchar(30)", SQL_WVARCHAR, "DATETIME", "'1995-02-30 00:00:00'", true},
    {DatabaseType::MySql, "varchar(30)", SQL_WVARCHAR, "DATETIME", "'1995-01-01'", true},

    // PostgreSQL: "integer out of range", "[007]" read back "[7]", and so on.
    {DatabaseType::Postgres, "varchar(10)", SQL_VARCHAR, "VARCHAR(6)", "'ABCDEF'", false},
    {DatabaseType::Postgres, "varchar(10)", SQL_VARCHAR, "VARCHAR(6)", "'ABCDEFG'", true},
    {DatabaseType::Postgres, "character(8)", SQL_CHAR, "VARCHAR(6)", "'ABC'", false},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "VARCHAR(6)", "1.5", false},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "VARCHAR(6)", "1234567", true},
    {DatabaseType::Postgres, "bigint", SQL_BIGINT, "INT", "2147483647", false},
    {DatabaseType::Postgres, "bigint", SQL_BIGINT, "INT", "2147483648", true},
    {DatabaseType::Postgres, "bigint", SQL_BIGINT, "INT", "-2147483648", false},
    {DatabaseType::Postgres, "bigint", SQL_BIGINT, "INT", "-2147483649", true},
    {DatabaseType::Postgres, "numeric(30,20)", SQL_NUMERIC, "INT", "3", false},
    {DatabaseType::Postgres, "numeric(30,20)", SQL_NUMERIC, "INT", "1.5", true},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "INT", "2", false},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "INT", "1.5", true},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "INT", "2147483647", false},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "INT", "2147483648", true},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "INT", "'NaN'", true},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "INT", "'7'", false},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "INT", "'007'", true},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "INT", "'+5'", true},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "INT", "'2147483648'", true},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "INT", "'abc'", true},
    {DatabaseType::Postgres, "numeric(30,20)", SQL_NUMERIC, "FLOAT", "0.5", false},
    {DatabaseType::Postgres, "numeric(30,20)", SQL_NUMERIC, "FLOAT", "0.1", false},
    {DatabaseType::Postgres, "numeric(30,20)", SQL_NUMERIC, "FLOAT", "0.12345678901234567890",
     true},
    {DatabaseType::Postgres, "numeric", SQL_NUMERIC, "FLOAT", "12345", false},
    {DatabaseType::Postgres, "numeric", SQL_NUMERIC, "FLOAT", "1e308", false},
    {DatabaseType::Postgres, "numeric", SQL_NUMERIC, "FLOAT", "1e-307", false},
    {DatabaseType::Postgres, "numeric", SQL_NUMERIC, "FLOAT", "1.0e-400", true},
    {DatabaseType::Postgres, "numeric", SQL_NUMERIC, "FLOAT", "1e400", true},
    {DatabaseType::Postgres, "bigint", SQL_BIGINT, "FLOAT", "9007199254740992", false},
    {DatabaseType::Postgres, "bigint", SQL_BIGINT, "FLOAT", "9007199254740993", true},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "FLOAT", "'1.5'", false},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "FLOAT", "'0.12345678901234567890'", true},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "FLOAT", "'9007199254740993'", true},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "FLOAT", "'1.0e-400'", true},
    {DatabaseType::Postgres, "varchar(40)", SQL_VARCHAR, "FLOAT", "'abc'", true},
    {DatabaseType::Postgres, "timestamp", SQL_TYPE_TIMESTAMP, "DATE", "'1995-01-01 12:34:56'",
     true},
    {DatabaseType::Postgres, "timestamp", SQL_TYPE_TIMESTAMP, "DATE", "'1995-01-02 00:00:00'",
     false},
    {DatabaseType::Postgres, "varchar(20)", SQL_VARCHAR, "DATE", "'1995-01-01'", false},
    {DatabaseType::Postgres, "varchar(20)", SQL_VARCHAR, "DATE", "'1995-02-30'", true},
    {DatabaseType::Postgres, "varchar(20)", SQL_VARCHAR, "DATE", "'1995-1-1'", true},
};

}  // namespace zaq::dbcheck::test
