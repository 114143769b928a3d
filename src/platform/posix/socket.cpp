#include "platform/socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace platform {

namespace {

// poll for one descriptor, restarted after a signal with the time left.
SocketWait PollFor(NativeSocket socket, short events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int left = timeoutMs;
    for (;;) {
        pollfd fd{static_cast<int>(socket), events, 0};
        const int n = ::poll(&fd, 1, left);
        if (n > 0) return SocketWait::kReady;
        if (n == 0) return SocketWait::kTimedOut;
        if (errno != EINTR) return SocketWait::kFailed;
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        left = rest > 0 ? static_cast<int>(rest) : 0;
    }
}

}  // namespace

SocketWait WaitReadable(NativeSocket socket, int timeoutMs) { return PollFor(socket, POLLIN, timeoutMs); }

SocketWait WaitWritable(NativeSocket socket, int timeoutMs) { return PollFor(socket, POLLOUT, timeoutMs); }

ConnectStart StartConnect(NativeSocket socket, const void* address, std::size_t length) {
    const int fd = static_cast<int>(socket);
    int result;
    do {
        result = ::connect(fd, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result == 0) return ConnectStart::kConnected;
    return errno == EINPROGRESS ? ConnectStart::kPending : ConnectStart::kFailed;
}

bool FinishConnect(NativeSocket socket, int timeoutMs) {
    if (PollFor(socket, POLLOUT, timeoutMs) != SocketWait::kReady) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    return error == 0;
}

void SetNoInherit(NativeSocket socket) {
    const int fd = static_cast<int>(socket);
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace platform
