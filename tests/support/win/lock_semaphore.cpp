#include <windows.h>

#include "support/lock_semaphore.h"

namespace orltest {

namespace {

HANDLE OpenLock(const std::string& serial, DWORD access) {
    // Serials in the tests are ASCII.
    const std::string name = "Global\\VornAPILock_" + serial;
    return ::OpenSemaphoreW(access, FALSE, std::wstring(name.begin(), name.end()).c_str());
}

}  // namespace

bool LockSemaphoreExists(const std::string& serial) {
    HANDLE h = OpenLock(serial, SYNCHRONIZE);
    if (h == nullptr) return false;
    ::CloseHandle(h);
    return true;
}

int LockSemaphoreCount(const std::string& serial) {
    HANDLE h = OpenLock(serial, SYNCHRONIZE | SEMAPHORE_MODIFY_STATE);
    if (h == nullptr) return -1;
    int taken = 0;
    while (::WaitForSingleObject(h, 0) == WAIT_OBJECT_0) ++taken;
    if (taken > 0) ::ReleaseSemaphore(h, taken, nullptr);
    ::CloseHandle(h);
    return taken;
}

void RemoveLockSemaphoreLeftovers(const std::string&) {}

}  // namespace orltest
