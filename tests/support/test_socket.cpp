#include "support/test_socket.h"

#include <system_error>

namespace orltest {

NativeSocket ListenLoopback(int backlog, unsigned short& port) {
    const NativeSocket s = OpenSocket(SOCK_STREAM);
    if (s == kNoSocket) throw std::system_error(LastSocketError(), std::system_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, backlog) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = LastSocketError();
        CloseSocket(s);
        throw std::system_error(error, std::system_category(), "listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return s;
}

}  // namespace orltest
