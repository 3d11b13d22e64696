/*
 * Turns text into JSON strings by walking it one UTF-8 sequence at a time.
 */
#include "zaqctl/JsonText.h"

#include <cstdio>

#include "platform/Encoding.h"

namespace zaq::ctl {

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const int sequence = Utf8SequenceLength(text, 0);
        // A stray byte costs only itself: 0xE9 before "a" gives U+FFFD, then "a" is read as usual.
        if (sequence <= 0) {
            json += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        const auto length = static_cast<std::size_t>(sequence);
        const char c = text[0];
        if (length > 1) {
            json.append(text.substr(0, length));
        } else if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\r') {
            json += "\\r";
        } else if (c == '\t') {
            json += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            json += escape;
        } else {
            json += c;
        }
        text.remove_prefix(length);
    }
    json += '"';
    return json;
}

std::string JsonStringOrNull(std::string_view text) {
    // An empty text cannot be told from an absent one here; JsonString keeps it as "".
    return text.empty() ? std::string("null") : JsonString(text);
}

}  // namespace zaq::ctl
