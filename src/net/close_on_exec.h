#pragma once

namespace net_detail {

// Marks a descriptor close-on-exec, so that a program the client process
// starts never inherits the library's sockets (the listener's port above
// all).  Boost.Asio opens its sockets without the flag.
void SetCloseOnExec(int fd);

}  // namespace net_detail
