#pragma once

#include <string>
#include <string_view>

namespace zaq::db {

enum class EscapeStyle {
    // Hex digits in lower case; the backslash of a domain user stays as it is.
    Name,
    // Hex digits in upper case; the backslash and the Unicode line and paragraph separators
    // are escaped too, so that no text can pass for an escape or break a line of the report.
    ReportLine,
};

// UTF-8 text with line breaks, tabs and every other control character (C0, DEL, C1) written
// as escapes ("\n", "\r", "\t", "\x1b", "\u0085"); the style says what else is.
std::string EscapeControls(std::string_view utf8, EscapeStyle style);

// A name from the database or the settings as a report prints it: escaped in the Name style,
// so that one name is always one line and no name can pass for a line of the report.
// Everything else, Cyrillic and the backslash of a domain user included, is left as it is.
std::string PrintableName(std::string_view utf8);

}  // namespace zaq::db
