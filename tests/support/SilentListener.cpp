/*
 * Opens a listening loopback socket and never accepts from it, leaving the kernel to complete
 * handshakes and buffer what arrives. Port 0 means the setup failed.
 */
#include "support/SilentListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/Loopback.h"

namespace zaq::test {
SilentListener::SilentListener(Mode mode) {
    // Linux queues backlog + 1 connections; one more SYN is dropped.
    m_listener = ListenOnLoopback(mode == Mode::Accepting ? 64 : 0, m_port);
    if (m_listener < 0) {
        m_port = 0;
        return;
    }
    // The filler's connection takes the only place that backlog 0 leaves in the queue, so later
    // connects find it full.
    if (mode == Mode::Unreachable) {
        m_filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target = LoopbackAddress(m_port);
        if (m_filler < 0 ||
            connect(m_filler, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            m_port = 0;
        }
    }
}

SilentListener::~SilentListener() {
    if (m_filler >= 0) {
        close(m_filler);
    }
    if (m_listener >= 0) {
        close(m_listener);
    }
}

}  // namespace zaq::test
