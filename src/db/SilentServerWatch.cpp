/*
 * Watches a connection's TCP sockets from a background thread and shuts down one on which the
 * connecting thread has waited too long without a byte arriving. Inodes taken by OpenSockets
 * before a connect let Start pick out the new sockets, which it duplicates before launching Run.
 * Run samples the kernel's byte count and the caller's system call, and past the limit LetWaitGoOn
 * decides whether the wait may continue. The mutex covers the stop flag and the long-wait
 * settings; Run gives it up while sleeping or asking the server. The socket list changes only
 * while no watch thread runs.
 */
#include "db/SilentServerWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace zaq::db {
namespace {

// Sets the precision of the limit: a wait is first seen up to 200 ms after it begins and is cut at
// the first round after the limit has passed. It is also the grace given to a late answer.
constexpr std::chrono::milliseconds kPollInterval{200};

bool IsTcpSocket(int fd) {
    int protocol = 0;
    socklen_t length = sizeof protocol;
    return getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 &&
           protocol == IPPROTO_TCP;
}

// Calls f(fd, inode) for every socket among the process's open descriptors.
template <typename F>
void ForEachSocket(F&& f) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return;
    }
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // The entries "." and ".." fail the number test, and the descriptor that reads the
        // directory is skipped.
        if (end == entry->d_name || *end != '\0' || fd == own) {
            continue;
        }
        struct stat info {};
        if (fstat(static_cast<int>(fd), &info) == 0 && S_ISSOCK(info.st_mode)) {
            f(static_cast<int>(fd), info.st_ino);
        }
    }
    closedir(dir);
}

// The system call a thread of this process is blocked in and its first arguments, as
// /proc/self/task/<tid>/syscall shows them; nullopt while it runs.
struct SystemCall {
    long number = -1;
    unsigned long long arguments[3] = {};
};

std::optional<SystemCall> CurrentSystemCall(pid_t thread) {
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return std::nullopt;
    }
    SystemCall call;
    // A blocked thread's line starts with a decimal call number and hexadecimal arguments. For a
    // running thread the text is the word "running", so nothing converts and the count is not 4.
    const int read = std::fscanf(file, "%ld %llx %llx %llx", &call.number, &call.arguments[0],
                                 &call.arguments[1], &call.arguments[2]);
    std::fclose(file);
    if (read != 4 || call.number < 0) {
        return std::nullopt;
    }
    return call;
}

// Whether a pollfd array in this process's memory waits on fd. Read with
// process_vm_readv, which fails cleanly where a plain read of memory that the caller has
// left since would not.
bool PollsFor(unsigned long long address, unsigned long long count, int fd) {
    // Bounds the array on the stack, since the count comes from another thread's registers; a
    // longer poll list is taken as not waiting on fd.
    constexpr unsigned long long kMostPolled = 64;
    if (address == 0 || count == 0 || count > kMostPolled) {
        return false;
    }
    pollfd polled[kMostPolled];
    const std::size_t size = sizeof(pollfd) * count;
    iovec local{polled, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(size)) {
        return false;
    }
    for (unsigned long long i = 0; i < count; ++i) {
        if (polled[i].fd == fd && (polled[i].events & (POLLIN | POLLOUT)) != 0) {
            return true;
        }
    }
    return false;
}

// The kernel keeps a running total, so two equal successful readings mean that nothing arrived
// between them.
unsigned long long BytesReceived(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return 0;
    }
    return info.tcpi_bytes_received;
}

}  // namespace

SilentServerWatch::Sockets SilentServerWatch::OpenSockets() {
    Sockets sockets;
    ForEachSocket([&](int, ino_t inode) { sockets.insert(inode); });
    return sockets;
}

SilentServerWatch::~SilentServerWatch() {
    Stop();
}

void SilentServerWatch::Start(const Sockets& before, std::chrono::milliseconds limit) {
    Stop();
    ForEachSocket([&](int fd, ino_t inode) {
        // A connection over a Unix socket fails the protocol test, so it is left unwatched.
        if (before.count(inode) != 0 || !IsTcpSocket(fd)) {
            return;
        }
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy >= 0) {
            Watched socket;
            socket.driverFd = fd;
            socket.copy = copy;
            m_sockets.push_back(socket);
        }
    });
    if (m_sockets.empty()) {
        return;
    }
    m_limit = limit;
    // Must be read here: inside Run, gettid would name the watch thread.
    m_caller = gettid();
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
}

void SilentServerWatch::Stop() {
    if (m_thread.joinable()) {
        {
            // Setting the flag under the mutex keeps the wake-up from falling between the watch
            // thread's test of it and its sleep.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // The join comes before the copies are closed, because Run uses them until it returns. It
        // also waits for a stillRunning question in progress to be answered.
        m_thread.join();
    }
    for (const Watched& socket : m_sockets) {
        close(socket.copy);
    }
    m_sockets.clear();
}

void SilentServerWatch::AllowLongWait(StillRunning stillRunning, std::chrono::milliseconds cap) {
    std::lock_guard lock(m_mutex);
    m_stillRunning = std::move(stillRunning);
    m_cap = cap;
}

void SilentServerWatch::EndLongWait() {
    std::lock_guard lock(m_mutex);
    m_stillRunning = nullptr;
}

std::size_t SilentServerWatch::WatchedSockets() const {
    return m_sockets.size();
}

std::optional<sockaddr_storage> SilentServerWatch::ServerAddress() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (m_sockets.empty() ||
        getpeername(m_sockets.front().copy, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    return address;
}

bool SilentServerWatch::Listens(const sockaddr_storage& address, std::chrono::milliseconds limit) {
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const socklen_t length =
        address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    if (!taken && errno == EINPROGRESS) {
        // A finished connect makes the socket writable whether it succeeded or was refused, so
        // SO_ERROR decides. A timeout makes poll return 0 and counts as not taken.
        pollfd connecting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        taken = poll(&connecting, 1, static_cast<int>(limit.count())) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    close(fd);
    return taken;
}

// Needs the driver's own descriptor number, since that is what the system call's arguments hold;
// the copy has another number.
bool SilentServerWatch::CallerWaitsOn(int fd) const {
    const std::optional<SystemCall> call = CurrentSystemCall(m_caller);
    if (!call) {
        return false;
    }
    switch (call->number) {
#ifdef SYS_poll
        case SYS_poll:
#endif
        case SYS_ppoll:
            // The first two arguments of poll and ppoll are the array and its length; for the read
            // calls below, the first is the descriptor itself.
            return PollsFor(call->arguments[0], call->arguments[1], fd);
        case SYS_read:
        case SYS_recvfrom:
        case SYS_recvmsg:
            return static_cast<int>(call->arguments[0]) == fd;
        default:
            return false;
    }
}

void SilentServerWatch::Run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kPollInterval, [this] { return m_stopping; })) {
        const Clock::time_point now = Clock::now();
        for (Watched& socket : m_sockets) {
            if (socket.shut) {
                continue;
            }
            const unsigned long long received = BytesReceived(socket.copy);
            if (!CallerWaitsOn(socket.driverFd)) {
                socket.waiting = false;
                continue;
            }
            // A new wait or a newly arrived byte restarts both clocks, so the limit and the cap
            // count from the last sign of life. With a limit of 30 s, a byte at 29 s puts the cut
            // off to about 59 s.
            if (!socket.waiting || received != socket.receivedAtWait) {
                socket.waiting = true;
                socket.waitingSince = now;
                socket.firstWaited = now;
                socket.receivedAtWait = received;
                continue;
            }
            if (now - socket.waitingSince >= m_limit && !LetWaitGoOn(socket, lock)) {
                // The driver sees the end of the connection and fails the call it is in.
                shutdown(socket.copy, SHUT_RDWR);
                // Keeps later rounds from handling this socket again.
                socket.shut = true;
            }
            // LetWaitGoOn releases the mutex, so a stop may have been requested meanwhile; the
            // remaining sockets are then left alone.
            if (m_stopping) {
                return;
            }
        }
    }
}

bool SilentServerWatch::LetWaitGoOn(Watched& socket, std::unique_lock<std::mutex>& lock) {
    using Clock = std::chrono::steady_clock;
    if (!m_stillRunning || Clock::now() - socket.firstWaited >= m_cap) {
        return false;
    }
    // A copy, because EndLongWait may clear the member while the mutex is free. The question must
    // run unlocked, or Stop and EndLongWait would block on the mutex until it was answered.
    const StillRunning ask = m_stillRunning;
    lock.unlock();
    const bool running = ask();
    lock.lock();
    if (running) {
        // Only the limit's clock restarts; firstWaited stays for the cap, which is tested when the
        // limit passes again. With a limit of 30 s and a cap of 100 s, the server is asked at
        // about 30, 60 and 90 s, and the wait is cut at about 120 s.
        socket.waitingSince = Clock::now();
        return true;
    }
    // The server may have ended the statement just now, its answer still on the way: only a
    // wait that goes on without a byte a moment later is cut.
    m_wake.wait_for(lock, kPollInterval, [this] { return m_stopping; });
    // A stop, a new byte or a caller that has moved on spares the socket. Clearing waiting makes
    // the next round time any further wait from the start.
    if (m_stopping || BytesReceived(socket.copy) != socket.receivedAtWait ||
        !CallerWaitsOn(socket.driverFd)) {
        socket.waiting = false;
        return true;
    }
    return false;
}

}  // namespace zaq::db
