#pragma once

namespace zaq::test {

// A loopback TCP port behind which a server has stopped answering. Accepting: connections are
// made and whatever the client sends is taken, but not one byte comes back. Unreachable: the
// accept queue is kept full, so a connect's SYN goes unanswered as with a host that drops
// packets. The kernel does all of it; no thread runs.
class SilentListener {
public:
    enum class Mode { Accepting, Unreachable };

    explicit SilentListener(Mode mode);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
};

}  // namespace zaq::test
