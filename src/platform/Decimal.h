#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zaq {

// Takes a leading '+' or '-' off the text; true for '-'.
bool TakeSign(std::string_view& text);

// The whole text as decimal digits, no sign, no blanks; none for empty text, any other
// character, or a value T cannot hold.
template <std::unsigned_integral T>
std::optional<T> ParseDigits(std::string_view text) {
    T value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// An optional sign, then decimal digits up to the first other character; no digits give 0.
// Wraps like a 32-bit unsigned number ("-1" gives 4294967295), as the profile functions read
// an integer.
std::uint32_t LeadingDecimalValue(std::string_view text);

}  // namespace zaq
