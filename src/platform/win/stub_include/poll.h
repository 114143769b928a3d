#pragma once
// Placeholder until the Win32 platform layer puts polling behind it.
#include <winsock2.h>

inline int poll(WSAPOLLFD* fds, unsigned long n, int timeout) { return ::WSAPoll(fds, n, timeout); }
