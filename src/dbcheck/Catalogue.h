#pragma once

#include <span>
#include <string_view>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck {

// The layout ZAQ expects of its database. Names are upper case and go to the driver as
// written here.

// A column's type is literal text, or one of the two words that depend on the DBMS.
enum class TypeKind { Literal, DateTime, Floating };

struct ColumnEntry {
    std::string_view table;
    std::string_view column;
    TypeKind kind;
    std::string_view literal;  // only for TypeKind::Literal
};

// The type text wanted for the entry, the run's type words put in.
std::string_view WantedType(const ColumnEntry& entry, const TypeWords& words);

// Each table whose plain indexes are put in order, with the index names it may keep.
struct KnownIndexes {
    std::string_view table;
    std::span<const std::string_view> names;
};

// An index that must exist, its columns in the order they go into the index.
struct IndexEntry {
    std::string_view table;
    std::string_view index;
    std::span<const std::string_view> columns;
};

// In check order.
std::span<const ColumnEntry> ColumnCatalogue();
// In the order the tables are visited for stray indexes.
std::span<const KnownIndexes> KnownIndexCatalogue();
// In check order.
std::span<const IndexEntry> IndexCatalogue();

}  // namespace zaq::dbcheck
