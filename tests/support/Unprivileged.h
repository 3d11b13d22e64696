#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace zaq::test {

// The user whose rights permission tests run with: nobody (65534) when the tests run as
// root, who passes every permission check, else the user running them.
struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};
UnprivilegedUser Unprivileged();

// True when files of a user other than the unprivileged one can be made (the tests run as
// root).
bool CanMakeFilesOfAnotherUser();

// Hands path (a file or directory made by the test) to the unprivileged user.
void GiveToUnprivileged(const std::string& path);

// Runs body in a child process with the unprivileged user's rights and returns the text it
// returned; none when the child could not take those rights or did not end normally.
std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body);

}  // namespace zaq::test
