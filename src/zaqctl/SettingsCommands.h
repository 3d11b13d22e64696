#pragma once

#include <string>
#include <vector>

namespace zaq::ctl {

// `show`: prints every setting as SECTION.KEY=value in the order ZAQ reads them.
int ShowCommand(const std::vector<std::string>& arguments);

// `set SECTION.KEY=VALUE ...`: changes the named settings and writes them, and no other key,
// into the Windows-directory settings file. 0 when the file was saved, 2 without pairs.
int SetCommand(const std::vector<std::string>& arguments);

}  // namespace zaq::ctl
