#pragma once

#include <netinet/in.h>

namespace zaq::test {

// 127.0.0.1 at port (0: any free one).
sockaddr_in LoopbackAddress(int port);

// A socket listening on a free loopback port with the backlog given, or -1; port receives
// the port it took.
int ListenOnLoopback(int backlog, int& port);

}  // namespace zaq::test
