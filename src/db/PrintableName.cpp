/*
 * Escapes control characters in one pass over the bytes of a text, looking up to two bytes ahead
 * for controls that UTF-8 spreads over several bytes. Bytes that match no case are copied one at a
 * time, which keeps other multi-byte characters intact.
 */
#include "db/PrintableName.h"

#include <cstdio>

namespace zaq::db {
namespace {

void AppendHex(std::string& out, const char* form, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, form, value);
    out += buffer;
}

}  // namespace

std::string EscapeControls(std::string_view utf8, EscapeStyle style) {
    const bool report = style == EscapeStyle::ReportLine;
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Past the end these read as 0, which is no continuation byte, so a sequence cut short is
        // copied as it stands.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
        const auto third = i + 2 < utf8.size() ? static_cast<unsigned char>(utf8[i + 2]) : 0u;
        if (c == '\\' && report) {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, report ? "\\x%02X" : "\\x%02x", c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080..U+009F, the C1 controls (NEL among them).
            AppendHex(out, report ? "\\u%04X" : "\\u%04x", next);
            ++i;
        } else if (report && c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
            // U+2028 and U+2029.
            AppendHex(out, "\\u%04X", 0x2000u + (third - 0x80u));
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string PrintableName(std::string_view utf8) {
    return EscapeControls(utf8, EscapeStyle::Name);
}

}  // namespace zaq::db
