// Named semaphores on POSIX named semaphores plus a companion lock file per
// name; the design is described in platform/named_semaphore.h.
#include "platform/named_semaphore.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <semaphore.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <new>

namespace platform {

struct NamedSemaphore {
    std::string systemName;  // "/" + name, for sem_open and sem_unlink
    std::string lockPath;    // the companion file
    int fd = -1;             // companion file; holds this handle's holder lock
    sem_t* sem = SEM_FAILED;
    unsigned maximum = 0;
    std::mutex mutex;  // one release at a time through this handle
};

namespace {

const char kShmDir[] = "/dev/shm/";
const char kSemFilePrefix[] = "sem.";        // where glibc keeps "/N"
const char kLockFilePrefix[] = ".orl-sem.";  // the companion file of "N"
const off_t kGuardByte = 0;
const off_t kHolderByte = 1;
const off_t kMaximumOffset = 0;  // uint32_t maximum count
const std::size_t kMaxNameBytes = NAME_MAX - (sizeof kLockFilePrefix - 1);

bool ValidName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameBytes && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string LockPath(const std::string& name) { return kShmDir + (kLockFilePrefix + name); }
std::string SemFilePath(const std::string& name) { return kShmDir + (kSemFilePrefix + name); }

// Sets (or, with F_UNLCK, drops) this descriptor's lock on one byte.
bool SetLock(int fd, short type, off_t byte, bool wait) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    const int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
    while (::fcntl(fd, cmd, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// 1 when another descriptor (of any process) holds a holder lock, 0 when
// none does, -1 when the system cannot tell.
int OthersHold(int fd) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kHolderByte;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return -1;
    return fl.l_type == F_UNLCK ? 0 : 1;
}

void CloseKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Opens the companion file (creating it, mode 0666, when create is set) and
// takes its guard.  The descriptor, or -1 (errno ENOENT when the file is
// absent and create is not set).  *created tells whether this call made the
// file.
int LockGuard(const std::string& path, bool create, bool* created = nullptr) {
    for (;;) {
        if (created) *created = false;
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && errno == ENOENT && create) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd >= 0 && created) *created = true;
            if (fd >= 0 && ::fchmod(fd, 0666) != 0) {
                CloseKeepingErrno(fd);
                return -1;
            }
        }
        if (fd < 0) return -1;
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        if (!SetLock(fd, F_WRLCK, kGuardByte, true)) {
            CloseKeepingErrno(fd);
            return -1;
        }
        // A last close may have unlinked the file while we waited for its
        // guard; then the guard protects nothing and we start again.
        struct stat named;
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            return fd;
        ::close(fd);
    }
}

void UnlockGuard(int fd) { SetLock(fd, F_UNLCK, kGuardByte, false); }

// With the guard held and no live holder: removes what is left of the name.
// Another user's leftovers cannot be removed from /dev/shm (sticky); create
// then reuses them.
void RemoveName(const NamedSemaphore& s) {
    ::sem_unlink(s.systemName.c_str());
    ::unlink(s.lockPath.c_str());
}

// Sets the count of a semaphore nobody else uses.
void ResetCount(sem_t* sem, unsigned count) {
    while (::sem_trywait(sem) == 0) {
    }
    for (unsigned i = 0; i < count; ++i) ::sem_post(sem);
}

void Destroy(NamedSemaphore* s) {
    if (s->sem != SEM_FAILED) ::sem_close(s->sem);
    if (s->fd >= 0) ::close(s->fd);
    delete s;
}

// A new handle with its names; null for a bad name or no memory.
NamedSemaphore* NewHandle(const std::string& name) {
    if (!ValidName(name)) return nullptr;
    NamedSemaphore* s = new (std::nothrow) NamedSemaphore;
    if (s == nullptr) return nullptr;
    s->systemName = NamedSemaphoreSystemName(name);
    s->lockPath = LockPath(name);
    return s;
}

// True when a POSIX semaphore of the name exists.
bool SystemSemaphoreExists(const std::string& systemName) {
    sem_t* sem = ::sem_open(systemName.c_str(), 0);
    if (sem == SEM_FAILED) return false;
    ::sem_close(sem);
    return true;
}

// freshLockFile: the companion file did not exist before this create.
SemaphoreResult CreateLocked(NamedSemaphore* s, const std::string& name, unsigned initial, unsigned maximum,
                             bool freshLockFile) {
    const int held = OthersHold(s->fd);
    if (held != 0) return held > 0 ? SemaphoreResult::kAlreadyExists : SemaphoreResult::kFailed;

    if (freshLockFile) {
        // No companion file: a semaphore under the name was made by a program
        // that opens the POSIX name directly, and it counts as held.
        if (SystemSemaphoreExists(s->systemName)) {
            ::unlink(s->lockPath.c_str());
            return SemaphoreResult::kAlreadyExists;
        }
    } else {
        // Whatever is left under the name belongs to holders that are gone.
        ::sem_unlink(s->systemName.c_str());
    }
    s->sem = ::sem_open(s->systemName.c_str(), O_CREAT | O_EXCL, 0666, initial);
    if (s->sem != SEM_FAILED) {
        if (::chmod(SemFilePath(name).c_str(), 0666) != 0) return SemaphoreResult::kFailed;
    } else if (errno == EEXIST) {
        s->sem = ::sem_open(s->systemName.c_str(), 0);
        if (s->sem == SEM_FAILED) return SemaphoreResult::kFailed;
        ResetCount(s->sem, initial);
    } else {
        return SemaphoreResult::kFailed;
    }

    const uint32_t stored = maximum;
    if (::pwrite(s->fd, &stored, sizeof stored, kMaximumOffset) != sizeof stored) return SemaphoreResult::kFailed;
    s->maximum = maximum;
    if (!SetLock(s->fd, F_RDLCK, kHolderByte, false)) return SemaphoreResult::kFailed;
    return SemaphoreResult::kOk;
}

SemaphoreResult OpenLocked(NamedSemaphore* s) {
    const int held = OthersHold(s->fd);
    if (held < 0) return SemaphoreResult::kFailed;
    if (held == 0) {
        RemoveName(*s);
        return SemaphoreResult::kNotFound;
    }
    s->sem = ::sem_open(s->systemName.c_str(), 0);
    if (s->sem == SEM_FAILED) return errno == ENOENT ? SemaphoreResult::kNotFound : SemaphoreResult::kFailed;
    uint32_t stored = 0;
    if (::pread(s->fd, &stored, sizeof stored, kMaximumOffset) != sizeof stored || stored == 0)
        return SemaphoreResult::kFailed;
    s->maximum = stored;
    if (!SetLock(s->fd, F_RDLCK, kHolderByte, false)) return SemaphoreResult::kFailed;
    return SemaphoreResult::kOk;
}

}  // namespace

std::string NamedSemaphoreSystemName(const std::string& name) { return "/" + name; }

SemaphoreResult CreateNamedSemaphore(const std::string& name, unsigned initialCount, unsigned maximumCount,
                                     NamedSemaphore** handle) {
    if (handle == nullptr) return SemaphoreResult::kFailed;
    *handle = nullptr;
    if (maximumCount == 0 || maximumCount > SEM_VALUE_MAX || initialCount > maximumCount)
        return SemaphoreResult::kFailed;
    try {
        NamedSemaphore* s = NewHandle(name);
        if (s == nullptr) return SemaphoreResult::kFailed;
        bool freshLockFile = false;
        s->fd = LockGuard(s->lockPath, true, &freshLockFile);
        if (s->fd < 0) {
            Destroy(s);
            return SemaphoreResult::kFailed;
        }
        const SemaphoreResult r = CreateLocked(s, name, initialCount, maximumCount, freshLockFile);
        if (r != SemaphoreResult::kOk) {
            // A half-made semaphore holds no holder lock: it counts as left over.
            UnlockGuard(s->fd);
            Destroy(s);
            return r;
        }
        UnlockGuard(s->fd);
        *handle = s;
        return SemaphoreResult::kOk;
    } catch (...) {
        return SemaphoreResult::kFailed;
    }
}

SemaphoreResult OpenNamedSemaphore(const std::string& name, NamedSemaphore** handle) {
    if (handle == nullptr) return SemaphoreResult::kFailed;
    *handle = nullptr;
    try {
        NamedSemaphore* s = NewHandle(name);
        if (s == nullptr) return SemaphoreResult::kFailed;
        s->fd = LockGuard(s->lockPath, false);
        if (s->fd < 0) {
            const bool absent = errno == ENOENT;
            Destroy(s);
            return absent ? SemaphoreResult::kNotFound : SemaphoreResult::kFailed;
        }
        const SemaphoreResult r = OpenLocked(s);
        UnlockGuard(s->fd);
        if (r != SemaphoreResult::kOk) {
            Destroy(s);
            return r;
        }
        *handle = s;
        return SemaphoreResult::kOk;
    } catch (...) {
        return SemaphoreResult::kFailed;
    }
}

bool NamedSemaphoreExists(const std::string& name) {
    try {
        NamedSemaphore* s = NewHandle(name);
        if (s == nullptr) return false;
        s->fd = LockGuard(s->lockPath, false);
        bool exists = false;
        if (s->fd >= 0) {
            const int held = OthersHold(s->fd);
            exists = held > 0;
            if (held == 0) RemoveName(*s);
            UnlockGuard(s->fd);
        } else if (errno == ENOENT) {
            // Made by a program that opens the POSIX name directly.
            exists = SystemSemaphoreExists(s->systemName);
        }
        Destroy(s);
        return exists;
    } catch (...) {
        return false;
    }
}

SemaphoreResult WaitNamedSemaphore(NamedSemaphore* handle) {
    if (handle == nullptr) return SemaphoreResult::kFailed;
    while (::sem_wait(handle->sem) != 0) {
        if (errno != EINTR) return SemaphoreResult::kFailed;
    }
    return SemaphoreResult::kOk;
}

SemaphoreResult ReleaseNamedSemaphore(NamedSemaphore* handle, unsigned count) {
    if (handle == nullptr || count == 0) return SemaphoreResult::kFailed;
    std::lock_guard<std::mutex> lock(handle->mutex);
    // Releases of every process go through the guard, so the count seen
    // here can only drop (by waits) before the posts land.
    if (!SetLock(handle->fd, F_WRLCK, kGuardByte, true)) return SemaphoreResult::kFailed;
    SemaphoreResult r = SemaphoreResult::kOk;
    int value = 0;
    if (::sem_getvalue(handle->sem, &value) != 0) {
        r = SemaphoreResult::kFailed;
    } else if (value < 0 || count > handle->maximum || static_cast<unsigned>(value) > handle->maximum - count) {
        r = SemaphoreResult::kTooManyPosts;
    } else {
        for (unsigned i = 0; i < count; ++i) {
            if (::sem_post(handle->sem) != 0) {
                r = SemaphoreResult::kFailed;
                break;
            }
        }
    }
    UnlockGuard(handle->fd);
    return r;
}

void CloseNamedSemaphore(NamedSemaphore* handle) {
    if (handle == nullptr) return;
    // Holders keep the companion file linked, so this descriptor still names it.
    if (SetLock(handle->fd, F_WRLCK, kGuardByte, true)) {
        SetLock(handle->fd, F_UNLCK, kHolderByte, false);
        if (OthersHold(handle->fd) == 0) RemoveName(*handle);
        UnlockGuard(handle->fd);
    }
    Destroy(handle);  // closing the descriptor drops its locks in any case
}

}  // namespace platform
