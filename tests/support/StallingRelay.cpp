/*
 * Relays TCP between clients and a loopback server until a client sends the trigger, then leaves
 * the sockets open and unread. The constructor starts one thread, which owns the connection pairs
 * and polls them in Run; callers see only the port and the atomic m_stalled. The destructor wakes
 * that loop through a pipe and joins it before closing the pipe and the listener.
 */
#include "support/StallingRelay.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "support/Loopback.h"

namespace zaq::test {
namespace {

struct Pair {
    int client = -1;
    int server = -1;
    // The end of what the client sent last, for a trigger split between two reads.
    std::string tail;
};

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error here rather than a SIGPIPE, which would by default end the process.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

StallingRelay::StallingRelay(int serverPort, std::string trigger)
    : m_serverPort(serverPort), m_trigger(std::move(trigger)) {
    int port = 0;
    m_listener = ListenOnLoopback(16, port);
    if (m_listener < 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        return;
    }
    // Set only once the listener and the pipe exist, so port() stays 0 when either failed and no
    // thread runs.
    m_port = port;
    m_thread = std::thread([this] { Run(); });
}

StallingRelay::~StallingRelay() {
    if (m_thread.joinable()) {
        const char stop = 's';
        if (write(m_wake[1], &stop, 1) != 1) {
            // The thread notices the closed pipe instead.
        }
        m_thread.join();
    }
    for (int fd : {m_wake[0], m_wake[1], m_listener}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void StallingRelay::Run() {
    std::vector<Pair> pairs;
    auto closePair = [](Pair& pair) {
        close(pair.client);
        close(pair.server);
        pair.client = pair.server = -1;
    };
    for (;;) {
        // Slot 0 is the wake pipe, slot 1 the listener, and pair i has slots 2 + 2i (client) and 3
        // + 2i (server), so pair 1 has 4 and 5. A closed pair keeps its slots with fd -1, which
        // poll skips. Once stalled, only the pipe is watched.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}};
        if (!m_stalled) {
            fds.push_back({m_listener, POLLIN, 0});
            for (const Pair& pair : pairs) {
                fds.push_back({pair.client, POLLIN, 0});
                fds.push_back({pair.server, POLLIN, 0});
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0 || fds[0].revents != 0) {
            break;
        }
        if (m_stalled) {
            continue;
        }
        if (fds[1].revents & POLLIN) {
            Pair pair;
            pair.client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            pair.server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in target = LoopbackAddress(m_serverPort);
            if (pair.client >= 0 && pair.server >= 0 &&
                connect(pair.server, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
                pairs.push_back(std::move(pair));
            } else {
                closePair(pair);
            }
            // The new pair has no slots in fds yet, so poll must run again before the loop below
            // indexes by pair.
            continue;
        }
        for (std::size_t i = 0; i < pairs.size() && !m_stalled; ++i) {
            Pair& pair = pairs[i];
            for (bool fromClient : {true, false}) {
                const pollfd& ready = fds[2 + 2 * i + (fromClient ? 0 : 1)];
                if (pair.client < 0 || ready.revents == 0) {
                    continue;
                }
                char buffer[16384];
                const int from = fromClient ? pair.client : pair.server;
                const int to = fromClient ? pair.server : pair.client;
                const ssize_t got = recv(from, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    closePair(pair);
                    continue;
                }
                if (fromClient) {
                    std::string seen =
                        pair.tail + std::string(buffer, static_cast<std::size_t>(got));
                    if (seen.find(m_trigger) != std::string::npos) {
                        m_stalled = true;
                        break;
                    }
                    // Keeps as many characters as the trigger has: with "STOP", "abcST" leaves
                    // "bcST", and a following "OP" completes the match.
                    pair.tail = seen.substr(
                        seen.size() > m_trigger.size() ? seen.size() - m_trigger.size() : 0);
                }
                if (!SendAll(to, buffer, static_cast<std::size_t>(got))) {
                    closePair(pair);
                }
            }
        }
    }
    for (Pair& pair : pairs) {
        if (pair.client >= 0) {
            closePair(pair);
        }
    }
}

}  // namespace zaq::test
