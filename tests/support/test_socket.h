#pragma once
// Raw sockets for the test helpers that need them, the same on POSIX and on
// Winsock: the system headers, one socket type, and the few calls whose
// names or rules differ (close, non-blocking mode, poll, errors, SIGPIPE).
// Sockets made here are never inherited by child processes.
// clang-format off
#ifdef _WIN32
#  include <winsock2.h>
#  include <ws2tcpip.h>
#else
#  include <arpa/inet.h>
#  include <netinet/in.h>
#  include <netinet/tcp.h>
#  include <poll.h>
#  include <sys/socket.h>
#endif
// clang-format on

#include <cstddef>

namespace orltest {

#ifdef _WIN32
using NativeSocket = SOCKET;
const NativeSocket kNoSocket = INVALID_SOCKET;
#else
using NativeSocket = int;
const NativeSocket kNoSocket = -1;
#endif

// An IPv4 socket of that type (SOCK_STREAM, SOCK_DGRAM); kNoSocket on failure.
NativeSocket OpenSocket(int type);
// The next connection of a listening socket; kNoSocket on failure.
NativeSocket AcceptSocket(NativeSocket listener);
void CloseSocket(NativeSocket s);
bool SetNonBlocking(NativeSocket s);
// The error of the last failed socket call (errno, WSAGetLastError).
int LastSocketError();
// Whether that error of a non-blocking connect means "still connecting".
bool ConnectPending(int error);
// poll / WSAPoll; an interrupted wait is resumed.  The count of ready
// entries, 0 on time-out, -1 on error.
int PollSockets(pollfd* fds, std::size_t count, int timeoutMs);
// send without SIGPIPE; the bytes sent or -1.
long SendBytes(NativeSocket s, const char* data, std::size_t size);
long ReceiveBytes(NativeSocket s, char* data, std::size_t size);
// Ends the sending direction (shutdown SHUT_WR / SD_SEND).
void ShutdownSend(NativeSocket s);
// Keeps other sockets off the port this socket binds, even those that ask for
// address reuse (SO_EXCLUSIVEADDRUSE on Windows; on POSIX a socket bound
// without SO_REUSEADDR already does).
void UsePortExclusively(NativeSocket s);
// UDP sockets of this network namespace bound to that local port
// (/proc/self/net/udp, GetExtendedUdpTable); -1 when unknown.
int BoundUdpSockets(unsigned short port);
// A socket bound to 127.0.0.1 on a port the system chooses, listening;
// throws std::system_error when it cannot.
NativeSocket ListenLoopback(int backlog, unsigned short& port);

// Wakes poll loops of other threads: Readable() becomes readable, for good,
// once Signal() was called (an eventfd on Linux, a loopback connection on
// Windows).
class SocketWakeup {
public:
    SocketWakeup();  // throws std::system_error
    ~SocketWakeup();
    SocketWakeup(const SocketWakeup&) = delete;
    SocketWakeup& operator=(const SocketWakeup&) = delete;
    NativeSocket Readable() const { return readable_; }
    void Signal();

private:
    NativeSocket readable_ = kNoSocket;
    NativeSocket writable_ = kNoSocket;
};

}  // namespace orltest
