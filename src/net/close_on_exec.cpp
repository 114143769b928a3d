/*
 * Adds close-on-exec to a descriptor's existing flags; if reading them fails, nothing changes.
 */
#include "net/close_on_exec.h"

#include <fcntl.h>

namespace net_detail {

void SetCloseOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace net_detail
