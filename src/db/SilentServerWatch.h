#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zaq::db {

// Shuts the TCP socket of a connection when the thread that connected it has been waiting on
// that socket for longer than a limit without a byte arriving, so that the driver call returns
// with the driver's own error. libpq, under psqlODBC, has no such timeout, and MariaDB's is
// left unset because it would cut long statements too: a server that takes requests and never
// answers (a frozen process, a stalled relay) would hold a query for ever. The
// wait is seen in the kernel's record of the thread's current system call (poll, ppoll or a
// read on the socket); an idle connection is never touched. The watch runs on a thread of its
// own and keeps a duplicate of each socket, so that a socket the driver closes is never
// mistaken for a later file of the same number.
class SilentServerWatch {
public:
    using Sockets = std::set<ino_t>;

    // The process's open sockets; what a connect adds to them belongs to its connection.
    static Sockets OpenSockets();

    SilentServerWatch() = default;
    ~SilentServerWatch();
    SilentServerWatch(const SilentServerWatch&) = delete;
    SilentServerWatch& operator=(const SilentServerWatch&) = delete;

    // Watches the TCP sockets that are open now and were not in before. The calling thread is
    // the one that will wait in the driver's calls.
    void Start(const Sockets& before, std::chrono::milliseconds limit);
    // Ends the watch and lets go of the duplicates; the driver's own sockets stay as they are.
    void Stop();

    std::size_t WatchedSockets() const;

    // The address of the server at the other end of the first watched socket; nullopt while
    // nothing is watched.
    std::optional<sockaddr_storage> ServerAddress() const;
    // Whether a TCP connection to the address is taken within limit: something still
    // listens there (a refused or unanswered one says the server is gone).
    static bool Listens(const sockaddr_storage& address, std::chrono::milliseconds limit);

    // What a long statement's wait is asked when it passes the limit: whether the server
    // still runs the statement (it answers on another connection and reports it busy).
    using StillRunning = std::function<bool()>;
    // From now on a wait past the limit is cut only when stillRunning says no, or once it
    // has lasted cap in all: a long statement outlives the limit while its server works on
    // it, and a server that stops answering is still found soon after the limit.
    void AllowLongWait(StillRunning stillRunning, std::chrono::milliseconds cap);
    // Back to cutting every wait at the limit.
    void EndLongWait();

private:
    struct Watched {
        int driverFd = -1;  // the number the driver waits on
        int copy = -1;      // ours, on the same socket
        bool shut = false;
        bool waiting = false;
        std::chrono::steady_clock::time_point waitingSince;
        // When the wait began, through every "still running" answer.
        std::chrono::steady_clock::time_point firstWaited;
        unsigned long long receivedAtWait = 0;
    };

    void Run();
    bool CallerWaitsOn(int fd) const;
    // Whether a wait past the limit is let go on; called with lock held, which it lets go
    // of while the server is asked.
    bool LetWaitGoOn(Watched& socket, std::unique_lock<std::mutex>& lock);

    std::vector<Watched> m_sockets;
    std::chrono::milliseconds m_limit{0};
    StillRunning m_stillRunning;
    std::chrono::milliseconds m_cap{0};
    pid_t m_caller = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace zaq::db
