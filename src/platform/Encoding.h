#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zaq {

// Settings, the settings file and the saved log hold cp1251 bytes; the screen, the file
// system, ODBC and the terminal speak UTF-8. Every byte has a character, as on Windows (0x98,
// which cp1251 leaves undefined, is U+0098), so bytes survive the way to the screen and back.
// A UTF-8 character without a cp1251 form, or an invalid sequence, becomes '?'.
std::string Cp1251ToUtf8(std::string_view cp1251);
std::string Utf8ToCp1251(std::string_view utf8);

// The cp1251 form of the text, or nullopt when a character has none (input the operator
// typed is refused then, never stored as '?').
std::optional<std::string> Utf8ToCp1251Exact(std::string_view utf8);

// Length of the well-formed UTF-8 sequence at text[pos] (no overlong forms, no surrogates,
// nothing above U+10FFFF), 0 when it is malformed, and -1 when it is a valid beginning that the
// end of the text cuts short.
int Utf8SequenceLength(std::string_view text, std::size_t pos);

}  // namespace zaq
