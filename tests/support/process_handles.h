#pragma once
// The kernel objects this process holds, for leak checks: on POSIX its open
// sockets and I/O-service objects (epoll, eventfd, timerfd; plain files and
// pipes are left out, a sanitizer runtime may hold one of those open for a
// moment at any time), on Windows GetProcessHandleCount.  Compare two counts
// of the same process only; -1 when the count is not available.
namespace orltest {

int OpenHandleCount();
// Threads of this process; -1 when the count is not available.
int ThreadCount();

}  // namespace orltest
