#pragma once

#include <string_view>

namespace zaq::dbcheck {

class CheckRun;

// Column state: -1 missing (or the column query failed), 0 present with another type (also
// when no statement handle could be had), 1 present with the wanted type.
int CheckColumn(std::string_view table, std::string_view column, std::string_view wantedType,
                CheckRun& run);

// Adds the column or changes its type as the current DatabaseType needs, and reports it.
void EnsureColumn(std::string_view table, std::string_view column, std::string_view wantedType,
                  CheckRun& run);

}  // namespace zaq::dbcheck
