/*
 * Builds a printer's lock name from its serial and works the named semaphore behind it through the
 * platform layer. LockExists only asks about the name and keeps nothing. LockHandles keeps one
 * handle per serial in handles_: Open fills the entry, Wait and Release use it, and Close or the
 * destructor closes the handle. Calls for a serial that is not open get an error text.
 */
#include "lock_semaphores.h"

#include "platform/named_semaphore.h"

namespace mediaserver {

std::string LockName(const std::string& serial) { return "Global\\VornAPILock_" + serial; }

bool LockExists(const std::string& serial) { return platform::NamedSemaphoreExists(LockName(serial)); }

LockHandles::~LockHandles() {
    for (auto& h : handles_) platform::CloseNamedSemaphore(h.second);
}

std::string LockHandles::Open(const std::string& serial) {
    // Assigning over an entry would lose the earlier handle, which could then not be closed.
    if (handles_.count(serial)) return "the lock of \"" + serial + "\" is open already";
    platform::NamedSemaphore* handle = nullptr;
    switch (platform::OpenNamedSemaphore(LockName(serial), &handle)) {
        case platform::SemaphoreResult::kOk:
            handles_[serial] = handle;
            return "";
        case platform::SemaphoreResult::kNotFound:
            return "no lock semaphore for \"" + serial + "\"";
        default:
            return "cannot open the lock semaphore of \"" + serial + "\"";
    }
}

std::string LockHandles::Wait(const std::string& serial, int slots) {
    auto it = handles_.find(serial);
    if (it == handles_.end()) return "the lock of \"" + serial + "\" is not open";
    // Slots taken before a failure stay taken; the text gives their number, so with slots 3 and a
    // failure on the third wait it says 2.
    for (int i = 0; i < slots; ++i) {
        if (platform::WaitNamedSemaphore(it->second) != platform::SemaphoreResult::kOk) {
            return "waiting for a slot failed after " + std::to_string(i) + " slots";
        }
    }
    return "";
}

std::string LockHandles::Release(const std::string& serial, int slots) {
    auto it = handles_.find(serial);
    if (it == handles_.end()) return "the lock of \"" + serial + "\" is not open";
    switch (platform::ReleaseNamedSemaphore(it->second, static_cast<unsigned>(slots))) {
        case platform::SemaphoreResult::kOk:
            return "";
        case platform::SemaphoreResult::kTooManyPosts:
            return "releasing " + std::to_string(slots) + " slots would pass the maximum count";
        default:
            return "releasing slots failed";
    }
}

std::string LockHandles::Close(const std::string& serial) {
    auto it = handles_.find(serial);
    if (it == handles_.end()) return "the lock of \"" + serial + "\" is not open";
    platform::CloseNamedSemaphore(it->second);
    handles_.erase(it);
    return "";
}

}  // namespace mediaserver
