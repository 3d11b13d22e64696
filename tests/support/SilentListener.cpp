#include "support/SilentListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zaq::test {
namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

}  // namespace

SilentListener::SilentListener(Mode mode) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (m_listener < 0 ||
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    m_port = ntohs(address.sin_port);
    // Linux queues backlog + 1 connections; one more SYN is dropped.
    if (listen(m_listener, mode == Mode::Accepting ? 64 : 0) != 0) {
        m_port = 0;
        return;
    }
    if (mode == Mode::Unreachable) {
        m_filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target = Loopback(m_port);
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
