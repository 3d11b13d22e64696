#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck {

// The SQL condition true for a row whose value in the column a change to the wanted type
// would alter or lose: a text longer than the new length, a number beyond INT or with a
// fraction, a timestamp with a time of day, a text the new type cannot read. presentDataType
// is the column's DATA_TYPE as SQLColumns reports it. nullopt when no value can change (a
// widening) and on DBMSs whose conversions were not measured here, whose own refusal is
// left to guard the data.
std::optional<std::string> ChangedValueCondition(DatabaseType type, int presentDataType,
                                                 std::string_view column,
                                                 std::string_view wantedType);

// The statement that counts such rows.
std::string ChangedValueCount(std::string_view table, std::string_view column,
                              std::string_view condition);

}  // namespace zaq::dbcheck
