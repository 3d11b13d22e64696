#pragma once

#include <string_view>

namespace zaq {

inline constexpr std::string_view kProfileBlanks = " \t";
// What isspace counts in the C locale.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// text without the characters of blanks at either end.
constexpr std::string_view Trimmed(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return text.substr(text.size());
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace zaq
