#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zaq::db {

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Text that came out of a driver (a diagnostic, a table or data-source name) as UTF-8 for the
// screen. The Unicode drivers answer in UTF-8; an ANSI driver may answer in a single-byte code
// page, which here can only be cp1251. When the text filled a buffer of bufferSize bytes
// (its terminating NUL included), a character cut at the end is dropped rather than taken
// as proof of another encoding.
std::string DriverTextToUtf8(std::string_view text, std::size_t bufferSize = 0);

// Replaces every occurrence of the password in a driver's text by "***". Drivers do not repeat
// the password in their messages, but nothing stops one from doing so. A very short password
// would match ordinary words of the message and mangle it, so it is left alone.
void MaskPassword(std::string& text, std::string_view password);

}  // namespace zaq::db
