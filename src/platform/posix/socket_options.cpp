#include "platform/socket_options.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

const SocketOptionId kBroadcastOption{SOL_SOCKET, SO_BROADCAST};
const SocketOptionId kReuseAddressOption{SOL_SOCKET, SO_REUSEADDR};
const SocketOptionId kMulticastLoopOption{IPPROTO_IP, IP_MULTICAST_LOOP};
const SocketOptionId kPacketInfoOption{IPPROTO_IP, IP_PKTINFO};

}  // namespace platform
