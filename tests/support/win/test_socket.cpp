#include <system_error>
#include <vector>

#include <iphlpapi.h>

#include "support/test_socket.h"

namespace orltest {

namespace {

// Winsock is started once for the process (and never cleaned up: sockets of
// the tests may live until exit).
void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

}  // namespace

NativeSocket OpenSocket(int type) {
    StartWinsock();
    return ::WSASocketW(AF_INET, type, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

NativeSocket AcceptSocket(NativeSocket listener) {
    const NativeSocket s = ::accept(listener, nullptr, nullptr);
    if (s != INVALID_SOCKET) ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}

void CloseSocket(NativeSocket s) {
    if (s != INVALID_SOCKET) ::closesocket(s);
}

bool SetNonBlocking(NativeSocket s) {
    u_long on = 1;
    return ::ioctlsocket(s, FIONBIO, &on) == 0;
}

int LastSocketError() { return ::WSAGetLastError(); }

bool ConnectPending(int error) { return error == WSAEWOULDBLOCK; }

int PollSockets(pollfd* fds, std::size_t count, int timeoutMs) {
    return ::WSAPoll(fds, static_cast<ULONG>(count), timeoutMs);
}

long SendBytes(NativeSocket s, const char* data, std::size_t size) {
    return ::send(s, data, static_cast<int>(size), 0);
}

long ReceiveBytes(NativeSocket s, char* data, std::size_t size) { return ::recv(s, data, static_cast<int>(size), 0); }

void ShutdownSend(NativeSocket s) { ::shutdown(s, SD_SEND); }

void UsePortExclusively(NativeSocket s) {
    const BOOL on = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
}

int BoundUdpSockets(unsigned short port) {
    ULONG size = 0;
    if (::GetExtendedUdpTable(nullptr, &size, FALSE, AF_INET, UDP_TABLE_BASIC, 0) != ERROR_INSUFFICIENT_BUFFER)
        return -1;
    std::vector<char> buffer(size);
    auto* table = reinterpret_cast<MIB_UDPTABLE*>(buffer.data());
    if (::GetExtendedUdpTable(table, &size, FALSE, AF_INET, UDP_TABLE_BASIC, 0) != NO_ERROR) return -1;
    int count = 0;
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        if (ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port) ++count;
    return count;
}

SocketWakeup::SocketWakeup() {
    unsigned short port = 0;
    const NativeSocket listener = ListenLoopback(1, port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    writable_ = OpenSocket(SOCK_STREAM);
    if (writable_ == kNoSocket || ::connect(writable_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (readable_ = AcceptSocket(listener)) == INVALID_SOCKET) {
        const int error = LastSocketError();
        CloseSocket(writable_);
        CloseSocket(listener);
        throw std::system_error(error, std::system_category(), "loopback connection for a wake-up");
    }
    CloseSocket(listener);
}

SocketWakeup::~SocketWakeup() {
    CloseSocket(readable_);
    CloseSocket(writable_);
}

void SocketWakeup::Signal() {
    const char one = 1;
    ::send(writable_, &one, 1, 0);
}

}  // namespace orltest
