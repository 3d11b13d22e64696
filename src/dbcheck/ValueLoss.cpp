#include "dbcheck/ValueLoss.h"

#include <sql.h>
#include <sqlext.h>

#include "dbcheck/Format.h"
#include "platform/AsciiCase.h"

namespace zaq::dbcheck {
namespace {

enum class Family { Text, Integer, Exact, Approximate, Date, Timestamp, Other };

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
        case SQL_BIGINT:
            return Family::Integer;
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

// Each row holds the form for one target, %s standing for the column. Neither form uses a
// backslash, whose meaning in a literal depends on the server's settings.
struct Forms {
    const char* fromText;
    const char* fromInteger;
    const char* fromExact;
    const char* fromApproximate;
    const char* fromDate;
    const char* fromTimestamp;
    const char* fromOther;
};

// nullptr: no value can change.
constexpr char kOutOfInt[] = "%s < -2147483648 or %s > 2147483647 or %s <> floor(%s)";
constexpr char kBeyondDouble[] = "%s > 9007199254740992 or %s < -9007199254740992";
constexpr char kEvery[] = "1 = 1";

constexpr Forms kPostgresInt = {
    "case when %s::text ~ '^[[:space:]]*[-+]?[0-9]+[[:space:]]*$' then "
    "%s::text::numeric not between -2147483648 and 2147483647 else true end",
    kOutOfInt,
    kOutOfInt,
    kOutOfInt,
    kEvery,
    kEvery,
    kEvery};
constexpr Forms kPostgresFloat = {
    "%s::text !~ '^[[:space:]]*[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?[[:space:]]*$'",
    kBeyondDouble,
    "%s::float8::numeric <> %s",
    nullptr,
    kEvery,
    kEvery,
    kEvery};
constexpr Forms kPostgresDate = {"%s::text !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$'",
                                 kEvery,
                                 kEvery,
                                 kEvery,
                                 nullptr,
                                 "%s <> date_trunc('day', %s)",
                                 kEvery};

constexpr Forms kMySqlInt = {
    "case when %s regexp '^[-+]?[0-9]+$' then "
    "cast(%s as decimal(65,0)) not between -2147483648 and 2147483647 else true end",
    kOutOfInt,
    kOutOfInt,
    kOutOfInt,
    kEvery,
    kEvery,
    kEvery};
constexpr Forms kMySqlDouble = {
    "%s not regexp '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$'",
    kBeyondDouble,
    "cast(cast(%s as double) as decimal(65,30)) <> %s",
    nullptr,
    kEvery,
    kEvery,
    kEvery};
constexpr Forms kMySqlDateTime = {"cast(%s as datetime) is null or cast(%s as datetime) <> %s",
                                  kEvery,
                                  kEvery,
                                  kEvery,
                                  nullptr,
                                  "microsecond(%s) <> 0",
                                  kEvery};

const char* Pick(const Forms& forms, Family family) {
    switch (family) {
        case Family::Text:
            return forms.fromText;
        case Family::Integer:
            return forms.fromInteger;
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
    return forms.fromOther;
}

std::string Fill(std::string_view form, std::string_view column) {
    return Format(form, {column, column, column, column});
}

}  // namespace

std::optional<std::string> ChangedValueCondition(DatabaseType type, int presentDataType,
                                                 std::string_view column,
                                                 std::string_view wantedType) {
    const bool postgres = type == DatabaseType::Postgres;
    if (!postgres && type != DatabaseType::MySql) {
        return std::nullopt;
    }
    const Family family = FamilyOf(presentDataType);
    const Wanted wanted = Split(wantedType);
    // Bytes of a binary column turn into other text on the way (PostgreSQL's \x form,
    // MariaDB's '?' for what the character set lacks): every value counts.
    if (EqualsIgnoringAsciiCase(wanted.base, "VARCHAR") && family == Family::Other) {
        return std::string(kEvery);
    }
    if (EqualsIgnoringAsciiCase(wanted.base, "VARCHAR") && !wanted.length.empty()) {
        return Format(postgres ? "char_length(%s::text) > %s" : "char_length(%s) > %s",
                      {column, wanted.length});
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
    if (!forms) {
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

}  // namespace zaq::dbcheck
