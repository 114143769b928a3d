#pragma once
// The printers' lock semaphores as the stand-in sees them: whether one
// exists (reported as bit 0x10 of the attribute word), and handles the
// control interface opens to hold and give back slots as another client
// process would.
#include <map>
#include <string>

namespace platform {
struct NamedSemaphore;
}

namespace mediaserver {

// Bit of the attribute word set while the printer's lock semaphore exists.
const unsigned int kAttrLocked = 0x10;

// The lock name of a printer: "Global\VornAPILock_" followed by the serial.
std::string LockName(const std::string& serial);

// True while some process holds the printer's lock semaphore.
bool LockExists(const std::string& serial);

// At most one handle per serial; closed when the object goes.
class LockHandles {
public:
    LockHandles() = default;
    ~LockHandles();
    LockHandles(const LockHandles&) = delete;
    LockHandles& operator=(const LockHandles&) = delete;

    // Each returns "" or an error text.
    std::string Open(const std::string& serial);
    // Takes `slots` slots one after another; blocks the caller (the server's
    // only thread) while none is free.
    std::string Wait(const std::string& serial, int slots);
    std::string Release(const std::string& serial, int slots);
    std::string Close(const std::string& serial);

private:
    std::map<std::string, platform::NamedSemaphore*> handles_;
};

}  // namespace mediaserver
