#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace zaq::test {

// How a program under test is started: as a script or ZAQ would start it, in a process of
// its own.
struct ChildOptions {
    std::vector<std::pair<std::string, std::string>> setEnv;
    std::vector<std::string> unsetEnv;
    std::string directory;      // the working directory; empty: this process's
    std::string out;            // file for stdout; empty: thrown away
    std::string err;            // file for stderr; empty: thrown away
    bool unprivileged = false;  // as the unprivileged user (nobody when the tests run as root)
};

// Starts arguments[0] (looked up on PATH when it has no slash) with the rest as arguments.
// In the child, 126 means the set-up failed and 127 that the program could not be run.
pid_t StartChild(std::vector<std::string> arguments, const ChildOptions& options);

// The child's exit status; -1 when it did not end normally.
int WaitForChild(pid_t pid);

}  // namespace zaq::test
