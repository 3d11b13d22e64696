/*
 * Lists stored values together with the type change they would go through and whether the real
 * server kept them, so that a verdict on a value can be held against what MariaDB and PostgreSQL
 * really do. A row reads as a small experiment: a column of presentType holds value, is changed to
 * wanted, and lost records the outcome. Many values come in pairs on either side of a limit, which
 * makes an error of one digit or one character visible. The table is an inline constant, so
 * including the header in several files still gives one table.
 */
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
    // Part of the case because servers disagree: 16777216 in a single-precision column becomes
    // 16777200 as text on MariaDB and is lost, but PostgreSQL writes it in full and keeps it.
    DatabaseType dbms;
    // Synonyms occur: int8 and bigint are one PostgreSQL type under two names, and their rows have
    // the same dataType.
    const char* presentType;  // as the case's table declares the column
    // The code doesn't tell the whole type: int unsigned has SQL_INTEGER just as a signed int
    // does, although it can hold 4294967295, which INT cannot. bigint unsigned likewise shares
    // SQL_BIGINT with bigint, so the code alone doesn't show that values above the signed range
    // are possible.
    int dataType;             // DATA_TYPE the driver reports for it
    // A VARCHAR length counts characters, not bytes: 'ÄÖÜäöü' fits VARCHAR(6) although it takes
    // twelve bytes in UTF-8, and fails VARCHAR(5). The double-precision type is DOUBLE in the
    // MariaDB rows and FLOAT in the PostgreSQL rows, where FLOAT without a precision means eight
    // bytes.
    const char* wanted;
    // The quotes are part of the literal, so '7' is a text and 1.5 a number. Some values for
    // number columns are quoted as well: 'NaN' and 'Infinity' have no plain numeric literal, and
    // PostgreSQL reads a bare -0 as the integer 0, so the sign would be gone before the value is
    // stored.
    const char* value;  // an SQL literal
    // Judged by what is read back, not only by whether the server complained. Text has to return
    // letter by letter: '007' and '+5' come back from INT as 7 and 5 and are lost, though the
    // number is right. Numbers only have to be equal: a float8 -0 turned into INT 0 is kept, while
    // a numeric -0.4 becomes 0 and is lost. The padding of character(8) does not count, so 'ABC'
    // survives the move to VARCHAR(6), whereas the typed blanks in 'abc   ' do count.
    bool lost;
};

// INT ends at 2147483647 and -2147483648. A double holds every whole number exactly up to
// 9007199254740992, 2 to the power 53; the next one, 9007199254740993, rounds back to it and is
// lost. Fractions are judged by their digits, not by their binary form: 0.1 has no exact double
// but reads back as 0.1, while 0.12345678901234567890 does not return in full. 1e400 is too large
// for a double and 1.0e-400 too small. A timestamp becomes a DATE without loss at midnight or as
// infinity. A new row needs its outcome tried on the server.
inline constexpr ValueGuardCase kValueGuardCases[] = {
    // MariaDB: "[ABCDEFG]" read back "[ABCDEF]", "[1234567]" "[123456]", and so on.
    {DatabaseType::MySql, "varchar(10)", SQL_WVARCHAR, "VARCHAR(6)", "'ABCDEF'", false},
    {DatabaseType::MySql, "varchar(10)", SQL_WVARCHAR, "VARCHAR(6)", "'ABCDEFG'", true},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "VARCHAR(6)", "1.5", false},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "VARCHAR(6)", "1234567", true},
    // A FLOAT is written with six digits: 16777216 read back "16777200".
    {DatabaseType::MySql, "float", SQL_REAL, "VARCHAR(20)", "0.5", false},
    {DatabaseType::MySql, "float", SQL_REAL, "VARCHAR(20)", "16777216", true},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "VARCHAR(30)", "0.12345678901234568", false},
    {DatabaseType::MySql, "varchar(10)", SQL_WVARCHAR, "VARCHAR(3)", "'abc   '", true},
    {DatabaseType::MySql, "varchar(10)", SQL_WVARCHAR, "VARCHAR(6)", "'ÄÖÜäöü'", false},
    {DatabaseType::MySql, "varchar(10)", SQL_WVARCHAR, "VARCHAR(5)", "'ÄÖÜäöü'", true},
    {DatabaseType::MySql, "text", SQL_WLONGVARCHAR, "VARCHAR(5)", "'abcdef'", true},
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
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "''", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "'-0'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "'-2147483648'", false},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "INT", "'99999999999999999999'", true},
    {DatabaseType::MySql, "double", SQL_DOUBLE, "INT", "-0.4", true},
    {DatabaseType::MySql, "bigint unsigned", SQL_BIGINT, "DOUBLE", "18446744073709551615", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "DOUBLE", "'-0'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "DOUBLE", "'1e309'", true},
    {DatabaseType::MySql, "varchar(40)", SQL_WVARCHAR, "DATETIME", "'1995-01-01 12:34:56.5'", true},
    {DatabaseType::MySql, "timestamp", SQL_TYPE_TIMESTAMP, "DATETIME", "'1995-01-01 12:00:00'",
     false},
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
    {DatabaseType::Postgres, "real", SQL_REAL, "VARCHAR(20)", "16777216", false},
    {DatabaseType::Postgres, "varchar(10)", SQL_VARCHAR, "VARCHAR(3)", "'abc   '", true},
    {DatabaseType::Postgres, "varchar(10)", SQL_VARCHAR, "VARCHAR(6)", "'ÄÖÜäöü'", false},
    {DatabaseType::Postgres, "varchar(10)", SQL_VARCHAR, "VARCHAR(5)", "'ÄÖÜäöü'", true},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "INT", "'-0'", false},
    {DatabaseType::Postgres, "float8", SQL_FLOAT, "INT", "'Infinity'", true},
    {DatabaseType::Postgres, "numeric", SQL_NUMERIC, "INT", "'NaN'", true},
    {DatabaseType::Postgres, "numeric", SQL_NUMERIC, "INT", "-0.4", true},
    {DatabaseType::Postgres, "timestamptz", SQL_TYPE_TIMESTAMP, "DATE", "'1995-01-01 00:00:00'",
     false},
    {DatabaseType::Postgres, "timestamptz", SQL_TYPE_TIMESTAMP, "DATE", "'1995-01-01 00:00:01'",
     true},
    {DatabaseType::Postgres, "timestamp", SQL_TYPE_TIMESTAMP, "DATE", "'infinity'", false},
    {DatabaseType::Postgres, "varchar(20)", SQL_VARCHAR, "DATE", "'01/02/1995'", true},
    {DatabaseType::Postgres, "varchar(20)", SQL_VARCHAR, "DATE", "'1995-01-01 '", true},
    {DatabaseType::Postgres, "int8", SQL_BIGINT, "VARCHAR(2)", "-10", true},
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
