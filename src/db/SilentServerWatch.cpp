#include "db/SilentServerWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zaq::db {
namespace {

constexpr std::chrono::milliseconds kPollInterval{200};
// A request's acknowledgement arrives within this of its sending; one much later is the
// answer to a keep-alive probe, not to a request.
constexpr std::uint32_t kAckDelayMs = 2000;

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
        if (before.count(inode) != 0 || !IsTcpSocket(fd)) {
            return;
        }
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy >= 0) {
            m_sockets.push_back({copy, false});
        }
    });
    if (m_sockets.empty()) {
        return;
    }
    m_limit = limit;
    m_caller = gettid();
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
}

void SilentServerWatch::Stop() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    for (const Watched& socket : m_sockets) {
        close(socket.fd);
    }
    m_sockets.clear();
}

std::size_t SilentServerWatch::WatchedSockets() const {
    return m_sockets.size();
}

SilentServerWatch::CallerState SilentServerWatch::ReadCallerState() const {
    CallerState state;
    const std::string path = "/proc/self/task/" + std::to_string(m_caller) + "/schedstat";
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        unsigned long long waited = 0;
        state.known =
            std::fscanf(file, "%llu %llu %llu", &state.runNanoseconds, &waited, &state.slices) == 3;
        std::fclose(file);
    }
    return state;
}

// The kernel's times of the socket's last data sent, data received and acknowledgement
// received ("so many ms ago") tell whether the client spoke after the server did. When all
// three fall in one clock tick they cannot tell; then the calling thread's having slept in
// one wait for the whole limit decides.
bool SilentServerWatch::ServerIsSilent(int fd, std::chrono::milliseconds callerBlocked) const {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        info.tcpi_state != TCP_ESTABLISHED) {
        return false;
    }
    const std::uint32_t sent = info.tcpi_last_data_sent;
    const std::uint32_t received = info.tcpi_last_data_recv;
    const std::uint32_t acked = info.tcpi_last_ack_recv;
    const auto limit = static_cast<std::uint32_t>(m_limit.count());
    if (received < sent || sent < limit) {
        return false;
    }
    const bool spokeLast = sent < received || (acked < received && sent - acked <= kAckDelayMs);
    return spokeLast || callerBlocked >= m_limit;
}

void SilentServerWatch::Run() {
    using Clock = std::chrono::steady_clock;
    CallerState caller = ReadCallerState();
    Clock::time_point callerRan = Clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kPollInterval, [this] { return m_stopping; })) {
        const CallerState now = ReadCallerState();
        if (!now.known || now.runNanoseconds != caller.runNanoseconds ||
            now.slices != caller.slices) {
            callerRan = Clock::now();
        }
        caller = now;
        const auto blocked =
            now.known
                ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - callerRan)
                : std::chrono::milliseconds{0};
        for (Watched& socket : m_sockets) {
            if (!socket.shut && ServerIsSilent(socket.fd, blocked)) {
                // The driver sees the end of the connection and fails the call it is in.
                shutdown(socket.fd, SHUT_RDWR);
                socket.shut = true;
            }
        }
    }
}

}  // namespace zaq::db
