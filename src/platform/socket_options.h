#pragma once
// The levels and names of the socket options the library sets, as this
// system numbers them (IP_PKTINFO is 8 on Linux and 19 on Windows).
namespace platform {

struct SocketOptionId {
    int level;
    int name;
};

extern const SocketOptionId kBroadcastOption;      // SOL_SOCKET, SO_BROADCAST
extern const SocketOptionId kReuseAddressOption;   // SOL_SOCKET, SO_REUSEADDR
extern const SocketOptionId kMulticastLoopOption;  // IPPROTO_IP, IP_MULTICAST_LOOP
extern const SocketOptionId kPacketInfoOption;     // IPPROTO_IP, IP_PKTINFO

}  // namespace platform
