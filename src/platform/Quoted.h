#pragma once

#include <string>
#include <string_view>

namespace zaq {

// A name as a message shows it: between double quotes, as it stands.
inline std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace zaq
