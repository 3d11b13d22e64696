#pragma once

#include <cstddef>
#include <string_view>

#include "db/DataSourceEntry.h"

namespace zaq::db {

// Byte by byte as unsigned values; a name that begins a longer one comes first.
bool DataSourceNameLess(std::string_view a, std::string_view b);

// Sorts the run of entries that starts at first and ends before the first empty name, by a
// selection sort that takes the first of equal names. Only names move, so every entry of the
// run keeps its kind.
void SortDataSourceRun(DataSourceList& list, std::size_t first);

}  // namespace zaq::db
