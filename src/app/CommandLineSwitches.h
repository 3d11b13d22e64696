#pragma once

#include <string>
#include <vector>

namespace zaq {

// The two switches of the command line, each matched against one whole argument without
// regard to the case of A–Z: "chkdb", "/chkdb", "-chkdb" run the structure check, and
// "zaq", "/zaq", "-zaq" put the pages into restricted mode. Every occurrence counts.
struct CommandLineSwitches {
    int checkRuns = 0;
    bool restrictedMode = false;

    static CommandLineSwitches Read(const std::vector<std::string>& arguments);
};

}  // namespace zaq
