#pragma once

#include <string>
#include <string_view>

namespace zaq::db {

// A name from the database or the settings as a report prints it: line breaks, tabs and every
// other control character (C0, DEL, C1) written as escapes ("\n", "\r", "\t", "\x1b",
// "\u0085"), so that one name is always one line and no name can pass for a line of the report.
// Everything else, Cyrillic and the backslash of a domain user included, is left as it is.
std::string PrintableName(std::string_view utf8);

}  // namespace zaq::db
