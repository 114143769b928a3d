#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "support/test_socket.h"

namespace orltest {

NativeSocket OpenSocket(int type) { return ::socket(AF_INET, type | SOCK_CLOEXEC, 0); }

NativeSocket AcceptSocket(NativeSocket listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }

void CloseSocket(NativeSocket s) {
    if (s >= 0) ::close(s);
}

bool SetNonBlocking(NativeSocket s) { return ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK) == 0; }

int LastSocketError() { return errno; }

bool ConnectPending(int error) { return error == EINPROGRESS; }

int PollSockets(pollfd* fds, std::size_t count, int timeoutMs) {
    for (;;) {
        const int n = ::poll(fds, count, timeoutMs);
        if (n >= 0 || errno != EINTR) return n;
    }
}

long SendBytes(NativeSocket s, const char* data, std::size_t size) { return ::send(s, data, size, MSG_NOSIGNAL); }

long ReceiveBytes(NativeSocket s, char* data, std::size_t size) { return ::recv(s, data, size, 0); }

void ShutdownSend(NativeSocket s) { ::shutdown(s, SHUT_WR); }

void UsePortExclusively(NativeSocket) {}

int BoundUdpSockets(unsigned short port) {
    std::ifstream udp("/proc/self/net/udp");
    if (!udp) return -1;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ":%04X", port);
    std::string line;
    std::getline(udp, line);  // heading
    int count = 0;
    while (std::getline(udp, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() >= 5 && local.compare(local.size() - 5, 5, suffix) == 0) ++count;
    }
    return count;
}

SocketWakeup::SocketWakeup() {
    readable_ = writable_ = ::eventfd(0, EFD_CLOEXEC);
    if (readable_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

SocketWakeup::~SocketWakeup() { ::close(readable_); }

void SocketWakeup::Signal() {
    const std::uint64_t one = 1;
    if (::write(writable_, &one, sizeof one) != sizeof one) {
        // An eventfd cannot be full after a few writes; nothing to do.
    }
}

}  // namespace orltest
