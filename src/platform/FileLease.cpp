#include "platform/FileLease.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zaq {
namespace {

using namespace std::chrono_literals;

// How long a save waits for a writer that still has the file it replaced open.
constexpr auto kLateWriterWait = 1s;

bool SignalIsOurs() {
    struct sigaction urgent {};
    return ::sigaction(SIGURG, nullptr, &urgent) == 0 && (urgent.sa_flags & SA_SIGINFO) == 0 &&
           (urgent.sa_handler == SIG_DFL || urgent.sa_handler == SIG_IGN);
}

}  // namespace

FileLease::FileLease(int fd, int type) : m_fd(fd), m_state(State::Unavailable) {
    if (!SignalIsOurs()) {
        errno = ENOTSUP;
        return;
    }
    // Giving a lease back resets the signal, so it is set each time.
    if (::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, type) == 0) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EAGAIN ? State::Refused : State::Unavailable;
}

FileLease::~FileLease() {
    Release();
}

bool FileLease::WriterWaits() const {
    // While a lease is broken, the kernel reports the type it is being broken to.
    return m_state == State::Held && ::fcntl(m_fd, F_GETLEASE) == F_UNLCK;
}

bool FileLease::Exclusive() {
    // A lease being broken is never changed: that would hide the opener that waits.
    if (m_state != State::Held || ::fcntl(m_fd, F_GETLEASE) == F_UNLCK) {
        return false;
    }
    if (::fcntl(m_fd, F_GETLEASE) == F_RDLCK && ::fcntl(m_fd, F_SETLEASE, F_WRLCK) != 0) {
        return false;
    }
    // An open tried meanwhile stays pending, and shows.
    return ::fcntl(m_fd, F_GETLEASE) == F_WRLCK;
}

void FileLease::Release() {
    if (m_state == State::Held) {
        const int saved = errno;
        ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
        errno = saved;
        m_state = State::Unavailable;
    }
}

bool WaitForOtherOpeners(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kLateWriterWait;
    for (;;) {
        FileLease lease(fd, F_WRLCK);
        if (lease.held()) {
            return true;
        }
        if (lease.state() != FileLease::State::Refused ||
            std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
}

}  // namespace zaq
