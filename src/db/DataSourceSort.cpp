#include "db/DataSourceSort.h"

#include <algorithm>

namespace zaq::db {

bool DataSourceNameLess(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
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
    for (std::size_t pos = first; pos < end; ++pos) {
        std::size_t smallest = pos;
        for (std::size_t i = pos + 1; i < end; ++i) {
            if (DataSourceNameLess(list[i].name, list[smallest].name)) {
                smallest = i;
            }
        }
        if (smallest != pos) {
            list[pos].name.swap(list[smallest].name);
        }
    }
}

}  // namespace zaq::db
