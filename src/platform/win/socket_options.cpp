/*
 * Gives each socket option its Winsock level and number, and stops the build if the headers number
 * IP_PKTINFO other than 19.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket_options.h"

namespace platform {

static_assert(IP_PKTINFO == 19, "the Winsock number of IP_PKTINFO");

const SocketOptionId kBroadcastOption{SOL_SOCKET, SO_BROADCAST};
const SocketOptionId kReuseAddressOption{SOL_SOCKET, SO_REUSEADDR};
const SocketOptionId kMulticastLoopOption{IPPROTO_IP, IP_MULTICAST_LOOP};
const SocketOptionId kPacketInfoOption{IPPROTO_IP, IP_PKTINFO};

}  // namespace platform
