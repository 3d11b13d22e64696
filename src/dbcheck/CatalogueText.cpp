#include "dbcheck/CatalogueText.h"

#include <sqlext.h>

#include <cstring>
#include <vector>

namespace zaq::dbcheck {
namespace {

constexpr std::size_t kLongestText = 65536;

}  // namespace

CatalogueText ReadCatalogueText(SQLHSTMT statement, SQLUSMALLINT column, std::size_t pieceSize) {
    CatalogueText out;
    pieceSize = pieceSize < 2 ? 2 : pieceSize;
    std::vector<SQLCHAR> piece(pieceSize);
    // The whole length, when the first answer tells it.
    SQLLEN announced = SQL_NO_TOTAL;
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, piece.data(),
                                  static_cast<SQLLEN>(piece.size()), &indicator);
        if (rc == SQL_NO_DATA && !first) {
            break;
        }
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            out.whole = false;
            out.null = first;
            return out;
        }
        if (indicator == SQL_NULL_DATA) {
            return out;
        }
        out.null = false;
        if (first) {
            announced = indicator;
        }
        const auto held = std::strlen(reinterpret_cast<const char*>(piece.data()));
        out.text.append(reinterpret_cast<const char*>(piece.data()), held);
        // A piece shorter than the driver said it had, yet not cut by the buffer, is a NUL
        // inside the text or a driver that cut it: either way not the whole name.
        const bool filled = held + 1 == piece.size();
        if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) > held && !filled) {
            out.whole = false;
            return out;
        }
        if (rc == SQL_SUCCESS) {
            break;
        }
        // A driver that keeps answering without handing over more is not followed for ever.
        if ((held == 0 && !first) || out.text.size() > kLongestText) {
            out.whole = false;
            return out;
        }
    }
    if (announced != SQL_NO_TOTAL && out.text.size() != static_cast<std::size_t>(announced)) {
        out.whole = false;
    }
    return out;
}

}  // namespace zaq::dbcheck
