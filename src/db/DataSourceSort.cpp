/*
 * Orders one run of a data-source list in place, by the raw bytes of the names. The run's end is
 * found by scanning, at the first empty name or the end of the array, and an empty run is left
 * alone.
 */
#include "db/DataSourceSort.h"

#include <algorithm>

namespace zaq::db {

bool DataSourceNameLess(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Where char is signed, a cp1251 letter such as 0xC0 would be negative and sort before all
        // ASCII without this cast.
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x != y) {
            return x < y;
        }
    }
    return a.size() < b.size();
}

void SortDataSourceRun(DataSourceList& list, std::size_t first) {
    std::size_t end = first;
    while (end < list.size() && !list[end].name.empty()) {
        ++end;
    }
    // One run holds one kind: ordering whole entries orders the names.
    std::stable_sort(list.begin() + static_cast<std::ptrdiff_t>(first),
                     list.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const DataSourceEntry& a, const DataSourceEntry& b) {
                         return DataSourceNameLess(a.name, b.name);
                     });
}

}  // namespace zaq::db
