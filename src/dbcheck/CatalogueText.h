#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <optional>
#include <string>

namespace zaq::dbcheck {

// One text column of a fetched row, read whole however long it is.
struct CatalogueText {
    std::string text;
    bool null = true;
    // False when the driver would not hand over all of it: such a text is never acted on.
    bool whole = true;
};

// Reads the column with SQLGetData in pieces of pieceSize bytes (the terminating NUL
// included) until the driver says it is done.
CatalogueText ReadCatalogueText(SQLHSTMT statement, SQLUSMALLINT column, std::size_t pieceSize);

// One number column of a fetched row in the C type given; nullopt when it is NULL or the
// driver would not hand it over.
template <typename T>
std::optional<T> NumberColumn(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType) {
    T value{};
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement, number, cType, &value, 0, &indicator);
    if ((rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) || indicator == SQL_NULL_DATA) {
        return std::nullopt;
    }
    return value;
}

}  // namespace zaq::dbcheck
