#include "dbcheck/TypeEquivalence.h"

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <charconv>

#include "platform/AsciiCase.h"

namespace zaq::dbcheck {
namespace {

enum class Size {
    Any,
    WantedLength,  // COLUMN_SIZE is the length in the wanted type's parentheses
    Exact,         // COLUMN_SIZE is `size`
};

// What a driver reports for a column made with a catalogue type word. Catalogue words map to
// the DBMS's own names: Oracle keeps VARCHAR as VARCHAR2 and INT as NUMBER(38), SQL Server's
// FLOAT is float(53), Access stores INT as a long integer. An identity or counter column is an
// int with an attribute, not another type.
struct Equivalence {
    DatabaseType dbms;
    std::string_view wanted;       // catalogue word without its length
    std::string_view reported;     // TYPE_NAME, any case
    std::array<int, 2> dataTypes;  // accepted DATA_TYPE values; 0 = none more
    Size size = Size::Any;
    long exactSize = 0;
    std::optional<int> decimalDigits = std::nullopt;
};

using enum DatabaseType;

// Measured here: psqlODBC 13 (ANSI), MariaDB Connector/ODBC 3.1 (Unicode) and the SQLite 3
// driver 0.9998, which reports the declared text and so needs no row. From the drivers'
// documentation: Microsoft's SQL Server drivers, Oracle's driver (DATE is reported as a
// timestamp), Microsoft Access driver.
constexpr Equivalence kEquivalences[] = {
    {Access, "VARCHAR", "VARCHAR", {SQL_VARCHAR, SQL_WVARCHAR}, Size::WantedLength},
    {Access, "INT", "INTEGER", {SQL_INTEGER}},
    {Access, "INT", "COUNTER", {SQL_INTEGER}},
    {Access, "DOUBLE", "DOUBLE", {SQL_DOUBLE}},
    {Access, "DATETIME", "DATETIME", {SQL_TYPE_TIMESTAMP, SQL_TIMESTAMP}},

    {MsSql, "VARCHAR", "varchar", {SQL_VARCHAR}, Size::WantedLength},
    {MsSql, "INT", "int", {SQL_INTEGER}},
    {MsSql, "INT", "int identity", {SQL_INTEGER}},
    {MsSql, "FLOAT", "float", {SQL_FLOAT, SQL_DOUBLE}, Size::Exact, 53},
    {MsSql, "DATETIME", "datetime", {SQL_TYPE_TIMESTAMP, SQL_TIMESTAMP}},

    {Oracle, "VARCHAR", "VARCHAR2", {SQL_VARCHAR, SQL_WVARCHAR}, Size::WantedLength},
    {Oracle, "INT", "NUMBER", {SQL_DECIMAL, SQL_NUMERIC}, Size::Exact, 38, 0},
    {Oracle, "FLOAT", "FLOAT", {SQL_FLOAT, SQL_DOUBLE}},
    {Oracle, "DATE", "DATE", {SQL_TYPE_TIMESTAMP, SQL_TIMESTAMP}},

    {MySql, "VARCHAR", "VARCHAR", {SQL_VARCHAR, SQL_WVARCHAR}, Size::WantedLength},
    {MySql, "INT", "INT", {SQL_INTEGER}},
    {MySql, "INT", "INTEGER", {SQL_INTEGER}},
    {MySql, "DOUBLE", "DOUBLE", {SQL_DOUBLE}},
    {MySql, "DATETIME", "DATETIME", {SQL_TYPE_TIMESTAMP, SQL_TIMESTAMP}},

    {Postgres, "VARCHAR", "varchar", {SQL_VARCHAR, SQL_WVARCHAR}, Size::WantedLength},
    {Postgres, "INT", "int4", {SQL_INTEGER}},
    {Postgres, "FLOAT", "float8", {SQL_FLOAT, SQL_DOUBLE}},
    {Postgres, "DATE", "date", {SQL_TYPE_DATE, SQL_DATE}},
};

struct WantedParts {
    std::string_view base;
    std::optional<long> length;
};

// "VARCHAR(8)" → VARCHAR, 8; "INT" → INT.
WantedParts Split(std::string_view wanted) {
    auto open = wanted.find('(');
    if (open == std::string_view::npos || wanted.back() != ')') {
        return {wanted, std::nullopt};
    }
    std::string_view digits = wanted.substr(open + 1, wanted.size() - open - 2);
    long length = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return {wanted, std::nullopt};
    }
    return {wanted.substr(0, open), length};
}

bool SizeFits(const Equivalence& e, const WantedParts& wanted, const ReportedType& present) {
    switch (e.size) {
        case Size::Any:
            return true;
        case Size::WantedLength:
            return wanted.length && present.columnSize == wanted.length;
        case Size::Exact:
            return present.columnSize == e.exactSize;
    }
    return false;
}

bool Matches(const Equivalence& e, const WantedParts& wanted, const ReportedType& present) {
    if (!EqualsIgnoringAsciiCase(e.wanted, wanted.base) ||
        !EqualsIgnoringAsciiCase(e.reported, present.typeName)) {
        return false;
    }
    // A length is part of the wanted type: only a row that checks it may accept it.
    if (wanted.length.has_value() != (e.size == Size::WantedLength)) {
        return false;
    }
    bool dataTypeFits = false;
    for (int t : e.dataTypes) {
        dataTypeFits = dataTypeFits || (t != 0 && t == present.dataType);
    }
    if (!dataTypeFits || !SizeFits(e, wanted, present)) {
        return false;
    }
    return !e.decimalDigits || present.decimalDigits == e.decimalDigits;
}

}  // namespace

bool SameColumnType(DatabaseType type, const ReportedType& present, std::string_view wanted) {
    // The whole declared text, as some drivers report it.
    if (EqualsIgnoringAsciiCase(present.typeName, wanted)) {
        return true;
    }
    WantedParts parts = Split(wanted);
    // Name and length apart, as most drivers report them.
    if (parts.length && EqualsIgnoringAsciiCase(present.typeName, parts.base) &&
        present.columnSize == parts.length) {
        return true;
    }
    for (const Equivalence& e : kEquivalences) {
        if (e.dbms == type && Matches(e, parts, present)) {
            return true;
        }
    }
    return false;
}

}  // namespace zaq::dbcheck
