#pragma once
// Probes of a printer's lock semaphore "Global\VornAPILock_<serial>" from
// outside the library, through the system's own calls: the POSIX semaphore
// "/Global\VornAPILock_<serial>" on Linux, the Win32 semaphore of that name
// on Windows.
#include <string>

namespace orltest {

// Whether the semaphore exists.
bool LockSemaphoreExists(const std::string& serial);
// Its free slots; -1 when it does not exist.  On Windows the slots are taken
// without waiting and given back, so the count is only meaningful while no
// other process takes or gives slots.
int LockSemaphoreCount(const std::string& serial);
// Removes what a failed test left behind under the name (the POSIX name and
// its companion file; nothing on Windows, where the kernel removes a
// semaphore with its last handle).
void RemoveLockSemaphoreLeftovers(const std::string& serial);

}  // namespace orltest
