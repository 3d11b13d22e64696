#pragma once

#include <sql.h>

#include <cstddef>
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

}  // namespace zaq::dbcheck
