#pragma once
// Small helpers shared by the HTTP client tests.
#include <stdexcept>

#include "support/test_socket.h"

// A port on 127.0.0.1 with nothing listening: bound once to learn a free
// port, then closed.
inline unsigned short ClosedLoopbackPort() {
    const orltest::NativeSocket fd = orltest::OpenSocket(SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd == orltest::kNoSocket || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    orltest::CloseSocket(fd);
    return ntohs(address.sin_port);
}
