#pragma once

#include <sql.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace zaq::db {

// The whole text of one column of the fetched row, read with SQLGetData piece after piece and
// measured by the driver's length indicators, never by a terminating NUL: MariaDB Connector/ODBC
// fills a buffer that a name fits exactly without one. nullopt for NULL; an Error with the
// driver's message when the driver refuses the read or gives no length.
Result<std::optional<std::string>> ReadTextColumn(SQLHSTMT statement, SQLUSMALLINT column,
                                                  std::size_t pieceSize);

// A piece size for names on this connection: room for the longest name the driver admits
// (SQL_MAX_TABLE_NAME_LEN and its kin count characters; UTF-8 needs up to 4 bytes for each),
// and never less than a generous default for drivers that admit any length.
std::size_t NamePieceSize(SQLHDBC connection);

}  // namespace zaq::db
