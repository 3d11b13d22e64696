#pragma once

#include <string_view>

namespace zaq::dbcheck {

// Names and type words are compared whole, folding only A to Z: the driver may answer in any
// case, and bytes beyond ASCII are left as they are.
constexpr char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace zaq::dbcheck
