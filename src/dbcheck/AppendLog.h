#pragma once

#include <string_view>

namespace zaq::dbcheck {

// Appends UTF-8 text to the check's report: the result pane in the GUI, stdout in zaqctl.
void AppendLog(std::string_view text);

}  // namespace zaq::dbcheck
