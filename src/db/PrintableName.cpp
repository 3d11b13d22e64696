#include "db/PrintableName.h"

#include <cstdio>

namespace zaq::db {

std::string PrintableName(std::string_view utf8) {
    std::string printed;
    printed.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char escape[8] = {};
        if (c == '\n') {
            printed += "\\n";
        } else if (c == '\r') {
            printed += "\\r";
        } else if (c == '\t') {
            printed += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            printed += escape;
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // U+0080..U+009F, the C1 controls (NEL among them).
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          static_cast<unsigned char>(utf8[i + 1]));
            printed += escape;
            ++i;
        } else {
            printed += static_cast<char>(c);
        }
    }
    return printed;
}

}  // namespace zaq::db
