/*
 * Builds the text of ALTER TABLE, DROP INDEX and CREATE INDEX statements for the connected
 * database type, without sending anything. Each function picks a format by type and fills it with
 * the names exactly as passed. The functions share no state and can be called in any order; the
 * text from KeptNullability fits the attributes of AlterColumnStatement.
 */
#include "dbcheck/StatementForms.h"

#include <sql.h>

#include "dbcheck/Format.h"

namespace zaq::dbcheck {
namespace {

// The last four places touch, so the action and separator bring their own blanks: "alter " and "
// type " give "alter table T alter C type INT".
constexpr char kAlter[] = "alter table %s %s%s%s%s";
constexpr char kDropQualified[] = "drop index %s.%s";
constexpr char kDropOn[] = "drop index %s on %s";
constexpr char kDropPlain[] = "drop index %s";
constexpr char kCreateQualified[] = "create index %s.%s on %s.%s(";
constexpr char kCreate[] = "create index %s on %s(";

}  // namespace

AlterPieces AlterColumnPieces(DatabaseType type, bool missing) {
    if (missing) {
        return {"add ", " "};
    }
    switch (type) {
        case DatabaseType::MsSql:
            return {"alter column ", " "};
        case DatabaseType::Oracle:
        case DatabaseType::MySql:
            return {"modify ", " "};
        case DatabaseType::Postgres:
            return {"alter ", " type "};
        case DatabaseType::Access:
        case DatabaseType::Undefined:
            break;
    }
    return {"alter ", " "};
}

std::string AlterColumnStatement(DatabaseType type, bool missing, std::string_view table,
                                 std::string_view column, std::string_view wantedType,
                                 std::string_view attributes) {
    AlterPieces pieces = AlterColumnPieces(type, missing);
    return Format(kAlter, {table, pieces.action, column, pieces.separator, wantedType}) +
           std::string(attributes);
}

std::string_view KeptNullability(DatabaseType type, std::optional<int> nullable) {
    // An unknown nullability (nullopt) compares unequal here, so it adds nothing.
    if (type == DatabaseType::MsSql && nullable == SQL_NO_NULLS) {
        return " NOT NULL";
    }
    return {};
}

std::string DropIndexStatement(DatabaseType type, std::string_view table, std::string_view index,
                               std::string_view schema) {
    switch (type) {
        case DatabaseType::MsSql:
            // SQL Server qualifies the index by its table, so schema is ignored.
            return Format(kDropQualified, {table, index});
        case DatabaseType::Oracle:
        case DatabaseType::Postgres:
            // PostgreSQL knows no "on table": an index lives in its schema.
            if (schema.empty()) {
                return Format(kDropPlain, {index});
            }
            return Format(kDropQualified, {schema, index});
        case DatabaseType::Access:
        case DatabaseType::MySql:
        case DatabaseType::Undefined:
            break;
    }
    return Format(kDropOn, {index, table});
}

std::string CreateIndexStatement(DatabaseType type, std::string_view table, std::string_view index,
                                 std::string_view schema,
                                 std::span<const std::string_view> columns) {
    std::string out;
    // PostgreSQL accepts no schema before the index name in CREATE INDEX, so it takes the plain
    // form even when schema is given.
    if (type == DatabaseType::Oracle && !schema.empty()) {
        out = Format(kCreateQualified, {schema, index, schema, table});
    } else {
        out = Format(kCreate, {index, table});
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out += columns[i];
        // Columns A and B give "A,B)": the last column closes the list.
        out += i + 1 < columns.size() ? "," : ")";
    }
    // With no columns the loop never ran, so the parenthesis is still open.
    if (columns.empty()) {
        out += ")";
    }
    return out;
}

}  // namespace zaq::dbcheck
