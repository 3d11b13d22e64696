#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zaq::dbcheck {

// Puts the arguments, in order, in place of each "%s" of the format; the report's and the
// statements' formats stay as they are written.
std::string Format(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace zaq::dbcheck
