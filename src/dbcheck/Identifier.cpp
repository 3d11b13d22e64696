#include "dbcheck/Identifier.h"

#include <cstdio>

namespace zaq::dbcheck {
namespace {

void AppendHex(std::string& out, const char* form, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, form, value);
    out += buffer;
}

}  // namespace

std::string QuoteIdentifier(std::string_view name, std::string_view quote) {
    if (quote.empty() || quote == " ") {
        quote = "\"";
    }
    std::string out(quote);
    for (std::size_t i = 0; i < name.size();) {
        if (name.substr(i, quote.size()) == quote) {
            out += quote;
            out += quote;
            i += quote.size();
        } else {
            out += name[i++];
        }
    }
    out += quote;
    return out;
}

std::string EscapeForReport(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0u;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x%02X", c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            AppendHex(out, "\\u%04X", next);
            ++i;
        } else if (c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
            AppendHex(out, "\\u%04X", 0x2000u + (third - 0x80u));
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace zaq::dbcheck
