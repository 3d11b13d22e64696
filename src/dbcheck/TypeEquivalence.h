#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck {

// A column's present type as SQLColumns reports it.
struct ReportedType {
    std::string typeName;              // TYPE_NAME
    int dataType = 0;                  // DATA_TYPE
    std::optional<long> columnSize;    // COLUMN_SIZE; nullopt when NULL
    std::optional<int> decimalDigits;  // DECIMAL_DIGITS; nullopt when NULL
};

// True when a column of the reported type needs no change to have the wanted catalogue type
// ("VARCHAR(8)", "INT", "FLOAT", ...). A column made with the catalogue's own type text counts
// as equal on every DBMS; other lengths and other type families differ.
bool SameColumnType(DatabaseType type, const ReportedType& present, std::string_view wanted);

}  // namespace zaq::dbcheck
