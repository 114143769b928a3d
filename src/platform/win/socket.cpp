/*
 * Waits on sockets with a time limit and runs a connect in two steps. Both waits go through one
 * poll of a single socket. StartConnect reports a non-blocking connect still under way as pending,
 * and FinishConnect then waits for its outcome.
 */
#include "platform/socket.h"

#include <windows.h>
#include <winsock2.h>

namespace platform {

namespace {

SocketWait PollFor(NativeSocket socket, short events, int timeoutMs) {
    WSAPOLLFD fd{};
    fd.fd = static_cast<SOCKET>(socket);
    fd.events = events;
    const int n = ::WSAPoll(&fd, 1, timeoutMs);
    // Ready can also mean an error or a hang-up, which WSAPoll reports unasked; the next call on
    // the socket shows which.
    if (n > 0) return SocketWait::kReady;
    return n == 0 ? SocketWait::kTimedOut : SocketWait::kFailed;
}

}  // namespace

SocketWait WaitReadable(NativeSocket socket, int timeoutMs) { return PollFor(socket, POLLRDNORM, timeoutMs); }

SocketWait WaitWritable(NativeSocket socket, int timeoutMs) { return PollFor(socket, POLLWRNORM, timeoutMs); }

ConnectStart StartConnect(NativeSocket socket, const void* address, std::size_t length) {
    if (::connect(static_cast<SOCKET>(socket), static_cast<const sockaddr*>(address), static_cast<int>(length)) == 0)
        return ConnectStart::kConnected;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? ConnectStart::kPending : ConnectStart::kFailed;
}

bool FinishConnect(NativeSocket socket, int timeoutMs) {
    // select, not WSAPoll: older systems' WSAPoll never reports a refused
    // connect, which select shows in the exception set.
    const SOCKET s = static_cast<SOCKET>(socket);
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    // Whole seconds and the rest in microseconds: 2500 ms becomes 2 and 500000.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (::select(0, nullptr, &writable, &failed, &limit) <= 0) return false;
    if (FD_ISSET(s, &failed)) return false;
    int error = 0;
    int length = sizeof error;
    // A writable socket may still carry a connect error, so the stored one decides; zero means
    // connected.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return false;
    return error == 0;
}

void SetNoInherit(NativeSocket socket) {
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace platform
