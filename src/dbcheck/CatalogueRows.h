#pragma once

#include <sql.h>

#include <optional>

#include "dbcheck/CatalogueText.h"
#include "dbcheck/TypeEquivalence.h"

namespace zaq::dbcheck {

// The columns of an SQLStatistics row the check reads.
struct IndexRow {
    CatalogueText catalog;                // 1 TABLE_CAT
    CatalogueText schema;                 // 2 TABLE_SCHEM
    CatalogueText table;                  // 3 TABLE_NAME
    std::optional<SQLINTEGER> nonUnique;  // 4 NON_UNIQUE
    CatalogueText index;                  // 6 INDEX_NAME; NULL on the table statistics row
    CatalogueText column;                 // 9 COLUMN_NAME; NULL for an expression
    // The index covers only some rows (13 FILTER_CONDITION, PostgreSQL's own catalogue) or
    // keys an expression: it is no index of the plain columns, whatever they are.
    bool partial = false;

    bool Whole() const { return schema.whole && index.whole && column.whole; }
    bool Unique() const { return nonUnique && *nonUnique == 0; }
};

// The columns of an SQLColumns row the check reads.
struct ColumnRow {
    CatalogueText catalog;  // 1 TABLE_CAT
    CatalogueText schema;   // 2 TABLE_SCHEM
    CatalogueText table;    // 3 TABLE_NAME
    CatalogueText column;   // 4 COLUMN_NAME
    ReportedType type;      // 5 DATA_TYPE, 6 TYPE_NAME, 7 COLUMN_SIZE, 9 DECIMAL_DIGITS
    std::optional<SQLSMALLINT> nullable;  // 11 NULLABLE
};

}  // namespace zaq::dbcheck
