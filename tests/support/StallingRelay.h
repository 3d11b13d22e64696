#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace zaq::test {

// A loopback TCP relay to a real server that stops relaying for good as soon as a client sends
// a given text (the text itself is held back). From then on every connection stays open and
// every byte sent is taken, but nothing more reaches either side: the server has frozen, as
// far as the client can tell. New connections are left in the accept queue.
class StallingRelay {
public:
    StallingRelay(int serverPort, std::string trigger);
    ~StallingRelay();
    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;

    int port() const { return m_port; }
    bool stalled() const { return m_stalled; }

private:
    void Run();

    int m_serverPort;
    std::string m_trigger;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stalled{false};
    std::thread m_thread;
};

}  // namespace zaq::test
