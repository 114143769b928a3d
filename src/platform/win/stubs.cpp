// Placeholder for the socket handle detail that moves behind the platform
// layer's socket header: Windows sockets need no close-on-exec flag.
#include "net/close_on_exec.h"

namespace net_detail {

void SetCloseOnExec(int) {}

}  // namespace net_detail
