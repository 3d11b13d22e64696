#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zaq::db {

// Shuts the TCP socket of a connection when the thread that connected it has been waiting on
// that socket for longer than a limit without a byte arriving, so that the driver call returns
// with the driver's own error. libpq, under psqlODBC, has no such timeout: a server that takes
// requests and never answers (a frozen process, a stalled relay) holds a query for ever. The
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

    // A new limit for the waits from now on; the one Start set comes back with Start.
    void SetLimit(std::chrono::milliseconds limit);

private:
    struct Watched {
        int driverFd = -1;  // the number the driver waits on
        int copy = -1;      // ours, on the same socket
        bool shut = false;
        bool waiting = false;
        std::chrono::steady_clock::time_point waitingSince;
        unsigned long long receivedAtWait = 0;
    };

    void Run();
    bool CallerWaitsOn(int fd) const;

    std::vector<Watched> m_sockets;
    std::chrono::milliseconds m_limit{0};
    pid_t m_caller = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace zaq::db
