#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include "support/lock_semaphore.h"

namespace orltest {

namespace {

std::string SystemName(const std::string& serial) { return "/Global\\VornAPILock_" + serial; }

}  // namespace

bool LockSemaphoreExists(const std::string& serial) { return LockSemaphoreCount(serial) >= 0; }

int LockSemaphoreCount(const std::string& serial) {
    sem_t* s = ::sem_open(SystemName(serial).c_str(), 0);
    if (s == SEM_FAILED) return -1;
    int value = -1;
    ::sem_getvalue(s, &value);
    ::sem_close(s);
    return value;
}

void RemoveLockSemaphoreLeftovers(const std::string& serial) {
    ::sem_unlink(SystemName(serial).c_str());
    ::unlink(("/dev/shm/.orl-sem.Global\\VornAPILock_" + serial).c_str());
}

}  // namespace orltest
