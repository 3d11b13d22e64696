#include "dbcheck/ValueLoss.h"

#include <sql.h>
#include <sqlext.h>

#include "db/OdbcHandle.h"
#include "dbcheck/CatalogueText.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/Format.h"
#include "platform/AsciiCase.h"

namespace zaq::dbcheck {
namespace {

enum class Family { Text, Integer, BigInteger, Exact, Approximate, Date, Timestamp, Other };

Family FamilyOf(int dataType) {
    switch (dataType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return Family::Text;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
            return Family::Integer;
        case SQL_BIGINT:
            return Family::BigInteger;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return Family::Exact;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return Family::Approximate;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return Family::Date;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return Family::Timestamp;
        default:
            return Family::Other;
    }
}

// The wanted catalogue word without its length, and the length.
struct Wanted {
    std::string_view base;
    std::string_view length;
};

Wanted Split(std::string_view wanted) {
    auto open = wanted.find('(');
    if (open == std::string_view::npos || wanted.back() != ')') {
        return {wanted, {}};
    }
    return {wanted.substr(0, open), wanted.substr(open + 1, wanted.size() - open - 2)};
}

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Each row holds, for one target type, the condition for each family of the present type;
// %s stands for the column. nullptr: no value can change. A CASE guards each conversion that
// would raise an error for a value the guard has not yet proved convertible, so that the
// count itself never fails on the data. No form uses a backslash, whose meaning in a literal
// depends on the server's settings.
struct Forms {
    const char* fromText;
    const char* fromInteger;
    const char* fromBigInteger;
    const char* fromExact;
    const char* fromApproximate;
    const char* fromDate;
    const char* fromTimestamp;
};

constexpr char kEvery[] = "1 = 1";

constexpr Forms kPostgresInt = {
    "case when %s::text ~ '^[-+]?[0-9]{1,10}$' then "
    "case when %s::text::numeric between -2147483648 and 2147483647 "
    "then %s::text::int::text <> %s::text else true end else true end",
    nullptr,
    "%s not between -2147483648 and 2147483647",
    "case when %s between -2147483648 and 2147483647 then %s::int <> %s else true end",
    "case when %s between -2147483648 and 2147483647 then %s::int <> %s else true end",
    kEvery,
    kEvery};
// float8 prints the shortest text that reads back as the same double (extra_float_digits
// above 0, psqlODBC's and the server's default), so text and numeric compare exactly; below
// that it prints fewer digits, and more rows count.
constexpr Forms kPostgresFloat = {
    "case when %s::text ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]{1,3})?$' then "
    "case when %s::text::numeric = 0 or abs(%s::text::numeric) between 1e-307 and 1e308 "
    "then %s::text::float8::text <> %s::text else true end else true end",
    nullptr,
    "%s::float8::text::numeric <> %s",
    "case when %s = 0 or abs(%s) between 1e-307 and 1e308 "
    "then %s::float8::text::numeric <> %s else true end",
    nullptr,
    kEvery,
    kEvery};
constexpr Forms kPostgresDate = {
    "case when %s::text ~ '^[1-9][0-9]{3}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])$' then "
    "case when substr(%s::text, 9, 2)::int <= extract(day from (substr(%s::text, 1, 8) || "
    "'01')::date + interval '1 month - 1 day') "
    "then %s::text::date::text <> %s::text else true end else true end",
    kEvery,
    kEvery,
    kEvery,
    kEvery,
    nullptr,
    "%s::date <> %s"};

// MariaDB converts without an error, warning and putting in what it can: every conversion
// there and back is compared, text as bytes.
constexpr Forms kMySqlInt = {
    "cast(cast(cast(%s as signed) as char) as binary) <> cast(%s as binary) "
    "or cast(%s as signed) not between -2147483648 and 2147483647",
    // INT UNSIGNED is reported as an integer too.
    "%s not between -2147483648 and 2147483647", "%s not between -2147483648 and 2147483647",
    "%s not between -2147483648 and 2147483647 or cast(%s as signed) <> %s",
    "%s not between -2147483648 and 2147483647 or cast(%s as signed) <> %s", kEvery, kEvery};
constexpr Forms kMySqlDouble = {
    "cast(cast(cast(%s as double) as char) as binary) <> cast(%s as binary)",
    nullptr,
    "cast(cast(%s as double) as decimal(65,0)) <> %s",
    "cast(cast(%s as double) as decimal(65,30)) <> %s",
    nullptr,
    kEvery,
    kEvery};
constexpr Forms kMySqlDateTime = {
    "cast(%s as datetime) is null "
    "or cast(cast(cast(%s as datetime) as char) as binary) <> cast(%s as binary)",
    kEvery,
    kEvery,
    kEvery,
    kEvery,
    nullptr,
    "microsecond(%s) <> 0"};

const char* Pick(const Forms& forms, Family family) {
    switch (family) {
        case Family::Text:
            return forms.fromText;
        case Family::Integer:
            return forms.fromInteger;
        case Family::BigInteger:
            return forms.fromBigInteger;
        case Family::Exact:
            return forms.fromExact;
        case Family::Approximate:
            return forms.fromApproximate;
        case Family::Date:
            return forms.fromDate;
        case Family::Timestamp:
            return forms.fromTimestamp;
        case Family::Other:
            break;
    }
    return kEvery;
}

std::string Fill(std::string_view form, std::string_view column) {
    std::string out;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == 's') {
            out += column;
            ++i;
        } else {
            out += form[i];
        }
    }
    return out;
}

// A text of the new length holds the value's own text form, which is what a text column
// then reads. A floating value's text may hold fewer digits than the value (MariaDB writes a
// FLOAT with six, PostgreSQL with extra_float_digits below 1): it must read back the same.
std::string TooLong(bool postgres, int dataType, std::string_view column, std::string_view length) {
    const Family family = FamilyOf(dataType);
    std::string condition;
    if (postgres) {
        condition = Format("char_length(%s::text) > %s", {column, length});
    } else if (family == Family::Text) {
        condition = Format("char_length(%s) > %s", {column, length});
    } else {
        condition = Format("char_length(cast(%s as char)) > %s", {column, length});
    }
    if (family == Family::Approximate) {
        const bool single = dataType == SQL_REAL;
        condition += postgres ? Format(" or %s::text::%s <> %s",
                                       {column, single ? "float4" : "float8", column})
                              : Format(" or cast(cast(%s as char) as %s) <> %s",
                                       {column, single ? "float" : "double", column});
    }
    return condition;
}

// Where the conversions were not measured, only a change that no value can fail: narrow text
// to a text at least as long, a small integer to INT or a floating type, a floating type to a
// wider one, a date to a date and time.
bool PureWidening(int dataType, std::optional<long> size, const Wanted& wanted) {
    const Family family = FamilyOf(dataType);
    if (EqualsIgnoringAsciiCase(wanted.base, "VARCHAR")) {
        if (!AllDigits(wanted.length) || wanted.length.size() > 9) {
            return false;
        }
        long length = 0;
        for (char c : wanted.length) {
            length = length * 10 + (c - '0');
        }
        return (dataType == SQL_CHAR || dataType == SQL_VARCHAR) && size && *size > 0 &&
               *size <= length;
    }
    if (!wanted.length.empty()) {
        return false;
    }
    if (EqualsIgnoringAsciiCase(wanted.base, "INT")) {
        return family == Family::Integer;
    }
    if (EqualsIgnoringAsciiCase(wanted.base, "FLOAT") ||
        EqualsIgnoringAsciiCase(wanted.base, "DOUBLE")) {
        return family == Family::Integer || family == Family::Approximate;
    }
    if (EqualsIgnoringAsciiCase(wanted.base, "DATETIME") ||
        EqualsIgnoringAsciiCase(wanted.base, "DATE")) {
        return family == Family::Date;
    }
    return false;
}

}  // namespace

std::optional<std::string> ChangedValueCondition(DatabaseType type, int presentDataType,
                                                 std::string_view column,
                                                 std::string_view wantedType,
                                                 std::optional<long> presentSize) {
    const bool postgres = type == DatabaseType::Postgres;
    const Family family = FamilyOf(presentDataType);
    const Wanted wanted = Split(wantedType);
    if (!postgres && type != DatabaseType::MySql) {
        // Not every server refuses what it cannot keep: SQL Server cuts a FLOAT of 1.5 to an
        // INT of 1 without a word. Every value counts where a value could change.
        if (PureWidening(presentDataType, presentSize, wanted)) {
            return std::nullopt;
        }
        return std::string(kEvery);
    }
    if (EqualsIgnoringAsciiCase(wanted.base, "VARCHAR")) {
        // Bytes of a binary column turn into other text on the way (PostgreSQL's \x form,
        // MariaDB's '?' for what the character set lacks): every value counts.
        if (family == Family::Other || !AllDigits(wanted.length)) {
            return std::string(kEvery);
        }
        return TooLong(postgres, presentDataType, column, wanted.length);
    }
    const Forms* forms = nullptr;
    if (EqualsIgnoringAsciiCase(wanted.base, "INT")) {
        forms = postgres ? &kPostgresInt : &kMySqlInt;
    } else if (postgres && EqualsIgnoringAsciiCase(wanted.base, "FLOAT")) {
        forms = &kPostgresFloat;
    } else if (!postgres && EqualsIgnoringAsciiCase(wanted.base, "DOUBLE")) {
        forms = &kMySqlDouble;
    } else if (postgres && EqualsIgnoringAsciiCase(wanted.base, "DATE")) {
        forms = &kPostgresDate;
    } else if (!postgres && EqualsIgnoringAsciiCase(wanted.base, "DATETIME")) {
        forms = &kMySqlDateTime;
    }
    if (!forms || !wanted.length.empty()) {
        // A type this check does not know how values survive: every value counts.
        return std::string(kEvery);
    }
    const char* form = Pick(*forms, family);
    if (!form) {
        return std::nullopt;
    }
    return Fill(form, column);
}

std::string ChangedValueCount(std::string_view table, std::string_view column,
                              std::string_view condition) {
    return Format("select count(*) from %s where %s is not null and (%s)",
                  {table, column, condition});
}

std::string UnprovableReason(const PostgresColumnFacts& facts) {
    if (!facts.found) {
        return "the column couldn't be found where the statement would change it";
    }
    if (facts.generated) {
        return "it is a generated column";
    }
    if (facts.rowSecurity) {
        return "row-level security may hide rows of the table from the check";
    }
    if (!facts.readable) {
        return "its values may not be read";
    }
    return {};
}

std::optional<PostgresColumnFacts> ReadPostgresColumnFacts(std::string_view table,
                                                           std::string_view column, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    // to_regclass finds an unquoted name as the ALTER will: folded, along the search path.
    // Table and column are catalogue names: plain words, fit for a literal as they stand.
    std::string sql = Format(
        "select (a.attgenerated <> '')::int, (c.relrowsecurity or c.relforcerowsecurity or "
        "exists (select 1 from pg_policy p where p.polrelid = c.oid))::int, "
        "has_column_privilege(c.oid, a.attnum, 'SELECT')::int from pg_class c join "
        "pg_attribute a on a.attrelid = c.oid and a.attname = lower('%s') and not "
        "a.attisdropped where c.oid = to_regclass('%s')",
        {column, table});
    if (!db::Succeeded(
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
        run.ShowFailure(statement.get(), sql);
        return std::nullopt;
    }
    PostgresColumnFacts facts;
    const SQLRETURN fetched = SQLFetch(statement.get());
    if (db::Succeeded(fetched)) {
        auto flag = [&](SQLUSMALLINT number) {
            return NumberColumn<SQLINTEGER>(statement.get(), number, SQL_C_SLONG);
        };
        auto generated = flag(1);
        auto rowSecurity = flag(2);
        auto readable = flag(3);
        if (!generated || !rowSecurity || !readable) {
            SQLCloseCursor(statement.get());
            return std::nullopt;
        }
        facts.found = true;
        facts.generated = *generated != 0;
        facts.rowSecurity = *rowSecurity != 0;
        facts.readable = *readable != 0;
    } else if (fetched != SQL_NO_DATA) {
        run.ShowFailure(statement.get(), sql);
        return std::nullopt;
    }
    SQLCloseCursor(statement.get());
    return facts;
}

}  // namespace zaq::dbcheck
