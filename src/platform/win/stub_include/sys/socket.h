#pragma once
// Placeholder until the Win32 platform layer puts socket details behind it.
#include <winsock2.h>
#include <ws2tcpip.h>

#ifndef MSG_TRUNC
#  define MSG_TRUNC 0
#endif
