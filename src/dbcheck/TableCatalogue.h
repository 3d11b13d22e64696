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
//
// Only the rows of the object that the run's statements name are handed out. A statement
// names a table unquoted, and the server decides which object that is: PostgreSQL folds the
// name to lower case and takes the first schema of the search path that holds it, so a quoted
// "FILELIST" beside filelist, or an empty schema named after the user, is not the table;
// MySQL looks in the current database, telling case apart unless lower_case_table_names says
// otherwise. Those two servers are asked; with the others the driver's answer for the name
// stands, as their catalogue functions look where their statements do.
class TableCatalogue {
public:
    // The table's column rows, in the driver's order; nullopt when the driver refused.
    std::optional<std::vector<ColumnRow>> Columns(std::string_view table, CheckRun& run);
    // The table's index rows; nullopt (after the statement error box) when no statement could
    // be had or the driver refused the list.
    std::optional<std::vector<IndexRow>> Indexes(std::string_view table, CheckRun& run);

    // A statement was sent for the table: what was read of it may be out of date.
    void Changed(std::string_view table);

    // The object an unquoted table name of a statement names.
    struct Place {
        // The server was asked: the rows are told apart by the fields below. Otherwise every
        // row whose table name equals the statement's, ignoring case, counts.
        bool asked = false;
        // False when the server holds no table of that name where the statement looks.
        bool exists = true;
        std::string catalog;  // empty: any
        std::string schema;   // empty: any
        std::string name;
        // Names compared whole as they are, not ignoring the case of A to Z.
        bool exactCase = false;
        // PostgreSQL's number for the table, to ask of its indexes.
        std::string oid;

        bool Holds(const CatalogueText& catalog, const CatalogueText& schema,
                   const CatalogueText& table) const;
    };

private:
    // nullopt when the server could not be asked; boxed: the failure shows the statement
    // error box and counts (as a refused index list does), else it is left to the caller.
    std::optional<Place> Resolve(std::string_view table, bool boxed, CheckRun& run);
    // Every column of the schema, or of every schema when it is empty.
    bool ReadAllColumns(std::string_view schema, CheckRun& run);
    // PostgreSQL: the places of every table of the catalogues, and of table, with the names of
    // their partial and expression indexes, in one query. lost: the connection was lost, and
    // told as table's own lookup would have told it.
    void ReadPostgresTables(std::string_view table, bool boxed, bool& lost, CheckRun& run);

    // By table name with A to Z folded.
    std::map<std::string, std::vector<ColumnRow>> m_columns;
    std::map<std::string, std::vector<IndexRow>> m_indexes;
    std::map<std::string, Place> m_places;
    // PostgreSQL: each table's partial and expression index names, as read with its place,
    // until the table is changed.
    std::map<std::string, std::vector<std::string>> m_partialIndexes;
    bool m_postgresTablesRead = false;
    // MySQL: the current database ("" when none) and lower_case_table_names, asked once.
    std::optional<std::pair<std::string, int>> m_mySqlDatabase;
    // The one answer about every column, kept until a table it covers is changed.
    std::vector<ColumnRow> m_allColumns;
    // The schema the one read was restricted to; empty: none.
    std::string m_allColumnsSchema;
    std::set<std::string> m_changedSinceAllColumns;
    bool m_allColumnsTried = false;
    // The one read of every column was made and answered.
    bool m_allColumnsRead = false;
};

}  // namespace zaq::dbcheck
