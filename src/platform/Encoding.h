#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zaq {

// Settings, the settings file and the saved log hold cp1251 bytes; the screen, the file
// system, ODBC and the terminal speak UTF-8. A character without a form on the other side
// becomes '?'.
std::string Cp1251ToUtf8(std::string_view cp1251);
std::string Utf8ToCp1251(std::string_view utf8);

// The cp1251 form of the text, or nullopt when a character has none (input the operator
// typed is refused then, never stored as '?').
std::optional<std::string> Utf8ToCp1251Exact(std::string_view utf8);

}  // namespace zaq
