#include "platform/Decimal.h"

#include <algorithm>

namespace zaq {

bool TakeSign(std::string_view& text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) {
        return false;
    }
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

std::uint32_t LeadingDecimalValue(std::string_view text) {
    const bool negative = TakeSign(text);
    const auto digitsEnd =
        std::find_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; });
    std::string_view digits = text.substr(0, static_cast<std::size_t>(digitsEnd - text.begin()));
    // from_chars refuses a value that does not fit; nine digits always do, and unsigned
    // arithmetic over the pieces wraps just as adding digit by digit would.
    constexpr std::uint32_t kScale[] = {1,      10,      100,      1000,      10000,
                                        100000, 1000000, 10000000, 100000000, 1000000000};
    std::uint32_t number = 0;
    while (!digits.empty()) {
        const std::string_view piece = digits.substr(0, 9);
        number = number * kScale[piece.size()] + ParseDigits<std::uint32_t>(piece).value_or(0);
        digits.remove_prefix(piece.size());
    }
    return negative ? 0u - number : number;
}

}  // namespace zaq
