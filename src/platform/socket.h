#pragma once
// Socket details that differ between systems: waiting for a socket with a
// time limit, a connect that does not block, and keeping sockets from being
// inherited by programs the client starts.  platform/posix/ and
// platform/win/ implement it.
#include <cstddef>
#include <cstdint>

namespace platform {

// A socket as the system names it: a descriptor, or a SOCKET handle.
using NativeSocket = std::uintptr_t;

enum class SocketWait { kReady, kTimedOut, kFailed };

// Waits at most timeoutMs (0: just look) until the socket can be read from
// (data, the end of the stream or an error) or written to.
SocketWait WaitReadable(NativeSocket socket, int timeoutMs);
SocketWait WaitWritable(NativeSocket socket, int timeoutMs);

enum class ConnectStart { kConnected, kPending, kFailed };

// Starts connecting a non-blocking socket to the address (a sockaddr of
// `length` bytes).
ConnectStart StartConnect(NativeSocket socket, const void* address, std::size_t length);
// Waits at most timeoutMs for a pending connect to end; true when it ended
// with a connection.
bool FinishConnect(NativeSocket socket, int timeoutMs);

// Keeps the socket from being inherited by child processes.
void SetNoInherit(NativeSocket socket);

}  // namespace platform
