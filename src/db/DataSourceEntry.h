#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zaq {

// One ODBC data source as the driver manager reports it.
struct DataSourceEntry {
    std::string name;       // empty marks the end of the list
    std::int32_t kind = 0;  // 1 system, 0 user
};

inline constexpr std::int32_t kSystemDataSource = 1;
inline constexpr std::int32_t kUserDataSource = 0;

// Room for 255 data sources and the empty entry that ends the list.
using DataSourceList = std::array<DataSourceEntry, 256>;

}  // namespace zaq
