#pragma once

#include <string>
#include <string_view>

namespace zaq::ctl {

// text as a JSON string, quotes included: the quote, the backslash and every control
// character escaped; well-formed UTF-8 passes as it is, and each byte that is not part of
// well-formed UTF-8 becomes U+FFFD, so that the output is always valid JSON in UTF-8.
std::string JsonString(std::string_view text);

// A JSON string, or null for an empty text (a field the object does not have).
std::string JsonStringOrNull(std::string_view text);

}  // namespace zaq::ctl
