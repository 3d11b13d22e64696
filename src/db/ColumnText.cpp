/*
 * Collects the text of an ODBC column from successive SQLGetData calls, and works out how large
 * each piece should be from the name limits the driver reports. ReadTextColumn joins the pieces in
 * one string; each call goes on where the last stopped, so the loop ends on the driver's length or
 * its end-of-data answer. A failed read becomes an Error with the driver's diagnostic.
 */
#include "db/ColumnText.h"

#include <sqlext.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "db/OdbcHandle.h"

namespace zaq::db {
namespace {

constexpr std::size_t kDefaultNamePiece = 1024;
// A catalogue name is never this long; a driver that keeps answering "more" is broken.
constexpr std::size_t kLongestText = std::size_t{1} << 20;

Error ReadError(SQLHSTMT statement, const char* fallback) {
    std::string message = FirstDiagnosticMessage(SQL_HANDLE_STMT, statement);
    return Error{message.empty() ? fallback : message};
}

}  // namespace

Result<std::optional<std::string>> ReadTextColumn(SQLHSTMT statement, SQLUSMALLINT column,
                                                  std::size_t pieceSize) {
    // At least 2 bytes, so that a piece holds one besides the NUL; with no room the loop would add
    // nothing and never reach kLongestText.
    std::vector<SQLCHAR> piece(std::max<std::size_t>(pieceSize, 2));
    const std::size_t room = piece.size() - 1;  // the driver ends each piece with a NUL
    std::string text;
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, piece.data(),
                                        static_cast<SQLLEN>(piece.size()), &indicator);
        // The previous piece completed the text. On the first call there was none, so the same
        // answer is not taken as an end.
        if (rc == SQL_NO_DATA && !first) {
            return std::optional<std::string>(std::move(text));
        }
        if (!Succeeded(rc)) {
            return ReadError(statement, "the driver refused to read the column");
        }
        if (indicator == SQL_NULL_DATA) {
            return std::optional<std::string>();
        }
        // Checked before the casts below, which would turn a negative length into a huge one.
        if (indicator < 0 && indicator != SQL_NO_TOTAL) {
            return Error{"the driver gave no length for the column"};
        }
        // The indicator counts the bytes left before this call. With a 4-byte piece "abcdef" gives
        // 6 > 3, so "abc" is taken; the next call gives 3 and "def" ends it.
        const bool more = indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room;
        const std::size_t length = more ? room : static_cast<std::size_t>(indicator);
        text.append(reinterpret_cast<const char*>(piece.data()), length);
        if (!more || rc == SQL_SUCCESS) {
            return std::optional<std::string>(std::move(text));
        }
        if (text.size() > kLongestText) {
            return Error{"the column's text does not end"};
        }
    }
}

std::size_t NamePieceSize(SQLHDBC connection) {
    std::size_t longest = 0;
    for (SQLUSMALLINT info :
         std::initializer_list<SQLUSMALLINT>{SQL_MAX_CATALOG_NAME_LEN, SQL_MAX_SCHEMA_NAME_LEN,
                                             SQL_MAX_TABLE_NAME_LEN, SQL_MAX_COLUMN_NAME_LEN}) {
        SQLUSMALLINT value = 0;
        if (Succeeded(SQLGetInfo(connection, info, &value, sizeof value, nullptr))) {
            longest = std::max<std::size_t>(longest, value);
        }
    }
    // A limit of 300 gives 1201, the last byte being for the NUL; 64 gives 257, so 1024 is used.
    return std::max(kDefaultNamePiece, 4 * longest + 1);
}

}  // namespace zaq::db
