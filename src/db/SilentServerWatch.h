#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zaq::db {

// Shuts the TCP socket of a connection whose server has left a request unanswered for longer
// than a limit, so that the driver call waiting on it returns with the driver's own error.
// libpq, under psqlODBC, has no such timeout: a server that accepts data and never answers
// (a frozen process, a stalled relay) holds a query for ever. The watch runs on a thread of
// its own and keeps a duplicate of each socket, so that a socket the driver closes is never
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

private:
    struct Watched {
        int fd = -1;
        bool shut = false;
    };
    struct CallerState {
        unsigned long long runNanoseconds = 0;
        unsigned long long slices = 0;
        bool known = false;
    };

    void Run();
    CallerState ReadCallerState() const;
    bool ServerIsSilent(int fd, std::chrono::milliseconds callerBlocked) const;

    std::vector<Watched> m_sockets;
    std::chrono::milliseconds m_limit{0};
    pid_t m_caller = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace zaq::db
