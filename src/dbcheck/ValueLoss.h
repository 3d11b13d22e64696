#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck {

class CheckRun;

// The SQL condition true for a row whose value in the column does not come back the same
// through the wanted type: the server converts it there and back (or, where a conversion
// would raise an error, first proves that it cannot) and compares the result with the stored
// value, exactly as text where the value is text. presentDataType and presentSize are the
// column's DATA_TYPE and COLUMN_SIZE as SQLColumns reports them. nullopt when no value can
// change (a pure widening). On DBMSs whose conversions were not measured here every value
// counts, unless the change is a widening no value can fail.
std::optional<std::string> ChangedValueCondition(DatabaseType type, int presentDataType,
                                                 std::string_view column,
                                                 std::string_view wantedType,
                                                 std::optional<long> presentSize = std::nullopt);

// The statement that counts such rows.
std::string ChangedValueCount(std::string_view table, std::string_view column,
                              std::string_view condition);

// What PostgreSQL says of the column the ALTER will rewrite, found as the unquoted statement
// finds it.
struct PostgresColumnFacts {
    bool found = false;
    bool generated = false;
    // Row-level security is on, or a policy is defined: the count may not see every row the
    // ALTER rewrites.
    bool rowSecurity = false;
    bool readable = false;  // SELECT on the column
};

// Why a count could not prove that every value survives; empty when it can.
std::string UnprovableReason(const PostgresColumnFacts& facts);

// nullopt when the catalogue could not be read (a refusal shows the statement error box).
std::optional<PostgresColumnFacts> ReadPostgresColumnFacts(std::string_view table,
                                                           std::string_view column, CheckRun& run);

}  // namespace zaq::dbcheck
