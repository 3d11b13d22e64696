#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dbcheck/CatalogueRows.h"

namespace zaq::dbcheck {

class CheckRun;

// What the driver's catalogue functions said of each table during one run, so that every
// table is read once: all columns in one SQLColumns call, each table's indexes in one
// SQLStatistics call. A table the run changed is read again. A refused read is not kept, so
// that each step that needs it meets the refusal as it would without this.
class TableCatalogue {
public:
    // The table's column rows, in the driver's order; nullopt when the driver refused.
    std::optional<std::vector<ColumnRow>> Columns(std::string_view table, CheckRun& run);
    // The table's index rows; nullopt (after the statement error box) when no statement could
    // be had or the driver refused the list.
    std::optional<std::vector<IndexRow>> Indexes(std::string_view table, CheckRun& run);

    // A statement was sent for the table: what was read of it may be out of date.
    void Changed(std::string_view table);

private:
    bool ReadAllColumns(CheckRun& run);

    // By table name with A to Z folded.
    std::map<std::string, std::vector<ColumnRow>> m_columns;
    std::map<std::string, std::vector<IndexRow>> m_indexes;
    // Tables the answer about every table showed in more than one schema or catalogue: the
    // one-table call names the one the connection works in.
    std::set<std::string> m_elsewhereToo;
    bool m_allColumnsTried = false;
    // The one read of every column was made and answered.
    bool m_allColumnsRead = false;
};

}  // namespace zaq::dbcheck
