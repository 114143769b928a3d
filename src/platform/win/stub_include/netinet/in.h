#pragma once
// Placeholder until the Win32 platform layer puts socket details behind it.
#include <winsock2.h>
#include <ws2tcpip.h>
