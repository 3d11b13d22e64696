/*
 * Lets a test that runs as root do work with an ordinary user's rights. RunUnprivileged forks,
 * drops the rights in the child and brings the body's text back through a pipe; the parent keeps
 * its own rights. A caller that is not root already counts as the unprivileged user.
 */
#include "support/Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace zaq::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

UnprivilegedUser Unprivileged() {
    if (geteuid() == 0) {
        return {kNobody, kNogroup};
    }
    return {geteuid(), getegid()};
}

bool CanMakeFilesOfAnotherUser() {
    return geteuid() == 0;
}

void GiveToUnprivileged(const std::string& path) {
    if (geteuid() == 0) {
        const UnprivilegedUser user = Unprivileged();
        (void)chown(path.c_str(), user.uid, user.gid);
    }
}

std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(channel[0]);
        if (geteuid() == 0) {
            const UnprivilegedUser user = Unprivileged();
            // The groups go first: after setuid the child would no longer be allowed to change
            // them.
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) {
                _exit(111);
            }
        }
        try {
            // _exit ends the child without running exit handlers or flushing stdio buffers that
            // fork copied from the parent.
            _exit(WriteAll(channel[1], body()) ? 0 : 112);
        } catch (...) {
            _exit(113);
        }
    }
    // While the parent holds a write end itself, read never reports the end of the text.
    close(channel[1]);
    std::string text;
    char buffer[4096];
    // Reading comes before waitpid: a child with more text than the pipe holds would block in
    // write while the parent waited for it.
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

}  // namespace zaq::test
