#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck {

// The statements of the check, built only from fixed formats and the names given. Names read
// from the database must already be quoted (QuoteIdentifier).

// The action word and separator of an ALTER TABLE; missing selects the add form.
struct AlterPieces {
    std::string_view action;
    std::string_view separator;
};
AlterPieces AlterColumnPieces(DatabaseType type, bool missing);

// attributes follow the type as they stand (the column's kept definition on MySQL).
std::string AlterColumnStatement(DatabaseType type, bool missing, std::string_view table,
                                 std::string_view column, std::string_view wantedType,
                                 std::string_view attributes = {});

// What a type change must say again to keep the column's NOT NULL, as SQLColumns reported
// its NULLABLE (nullopt when it was NULL): SQL Server's ALTER COLUMN without NULL or NOT NULL
// makes the column nullable. Oracle's MODIFY and PostgreSQL's ALTER TYPE keep it, and MySQL's
// kept definition carries it.
std::string_view KeptNullability(DatabaseType type, std::optional<int> nullable);

// schema may be empty; Oracle and PostgreSQL qualify the index with it when it is not.
std::string DropIndexStatement(DatabaseType type, std::string_view table, std::string_view index,
                               std::string_view schema);

// Columns in the order they go into the index.
std::string CreateIndexStatement(DatabaseType type, std::string_view table, std::string_view index,
                                 std::string_view schema,
                                 std::span<const std::string_view> columns);

}  // namespace zaq::dbcheck
