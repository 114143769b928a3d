// Placeholder for the socket handle detail that moves behind the platform
// layer's socket header: Windows sockets need no close-on-exec flag.  The
// declaration is repeated here, not included, because the platform layer
// sees no header of net/.  Delete this file with src/net/close_on_exec.*.
namespace net_detail {

void SetCloseOnExec(int fd);

void SetCloseOnExec(int) {}

}  // namespace net_detail
