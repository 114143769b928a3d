#pragma once
#include <cstddef>

// Multicast groups, ports and sizes of the two UDP exchanges with the
// media-settings server: the discovery request and the change notifications.

// Discovery: one request to this group and port; the first datagram back
// within the time-out is the server's answer.
inline constexpr char kDiscoveryGroup[] = "226.127.5.23";
inline constexpr unsigned short kDiscoveryPort = 30560;
inline constexpr int kDiscoveryTimeoutSeconds = 15;

// Size of every UDP receive buffer: the discovery reply and each notification.
inline constexpr std::size_t kDatagramBufferSize = 1024;

// Notifications: the listener binds this port on all addresses and joins this group.
inline constexpr char kNotificationGroup[] = "226.127.5.22";
inline constexpr unsigned short kNotificationPort = 30559;

// Period of the listener's wait for its I/O service to report itself stopped.
inline constexpr int kIoStopPollIntervalMs = 100;
