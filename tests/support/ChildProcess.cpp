/*
 * Starts a program in a forked child with its own environment, directory, output files and, if
 * asked, an unprivileged user, and turns its end into an exit code.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/Unprivileged.h"

namespace zaq::test {
namespace {

bool Redirect(const std::string& path, int to) {
    const int fd = path.empty() ? open("/dev/null", O_WRONLY)
                                : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return fd >= 0 && dup2(fd, to) >= 0;
}

}  // namespace

pid_t StartChild(std::vector<std::string> arguments, const ChildOptions& options) {
    // Asked for before the fork: it may read the user database.
    const UnprivilegedUser nobody = Unprivileged();
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    for (const auto& [name, value] : options.setEnv) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    for (const std::string& name : options.unsetEnv) {
        unsetenv(name.c_str());
    }
    // Output files are opened before privileges are dropped, so they may lie where the
    // unprivileged user cannot write.
    if ((!options.directory.empty() && chdir(options.directory.c_str()) != 0) ||
        !Redirect(options.out, 1) || !Redirect(options.err, 2)) {
        _exit(126);
    }
    // The user id goes last: after setuid the process could no longer change its groups.
    if (options.unprivileged && geteuid() != nobody.uid &&
        (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0)) {
        _exit(126);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Returns -1 when waiting fails or a signal ended the child; 126 means setup failed, 127 that exec
// did.
int WaitForChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace zaq::test
