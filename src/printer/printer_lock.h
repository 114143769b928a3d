#pragma once
// The cross-process lock of a monitored printer: a machine-wide named
// semaphore "Global\VornAPILock_<serial>" with four slots.  Other processes
// may open it and hold slots; the media-settings server reports its
// existence in the printer's attribute word (bit kAttrLocked).  This process
// takes all slots only to wait until nobody else holds one, and gives them
// back at once.
//
// The classes have no lock of their own: the owning printer serialises every
// operation under its lock-object mutex.  Nothing here logs.
#include <memory>
#include <string>

// The lock name's prefix, 19 characters.
extern const std::wstring kLockNamePrefix;
// The initial and the maximum count of the lock semaphore.
const int kLockSlotCount = 4;

namespace printer {

// kLockNamePrefix followed by the serial (util::Utf8ToWideWithFallback with "?").
std::wstring LockName(const std::string& serial);

// The attribute word in a reply body: leading white space, then decimal
// digits up to the first other character.  False (word unchanged) when there
// are no digits or the number does not fit in 32 bits.
bool ParseAttributeWord(const std::string& body, unsigned int& word);

}  // namespace printer

class PrinterLock {
public:
    // Creates the semaphore of the serial's lock name; the outcome is in
    // Status(): 0 created, -1 private part not allocated, -9 a semaphore of
    // that name exists already (this process or another), -9999 the system
    // refused.  Throws std::bad_alloc when memory runs out otherwise.
    explicit PrinterLock(const std::string& serial);
    // Drains the semaphore (waits until no other process holds a slot) and
    // closes this process's handle to it, which removes it unless another
    // process still has it open.
    virtual ~PrinterLock();
    PrinterLock(const PrinterLock&) = delete;
    PrinterLock& operator=(const PrinterLock&) = delete;

    // Takes all four slots, each wait without a time limit, and gives them
    // back in one release: status 0, or -9999 when a wait or the release
    // fails (slots taken so far stay taken).  Needs the handle of a
    // successful creation; without it, -9999.
    void Drain();

    // When the lock's semaphore exists: polls the attribute word at
    // /api/v1/printers/<serial>/attributes on host:port every
    // kUpdatePollIntervalMs until bit kAttrLocked is set, then drains.
    // Status -11 when a request does not return 200 (no drain), else the
    // drain's; unchanged when the semaphore cannot be opened; -9999 for any
    // exception.  No limit on the number of rounds.
    void Update(const std::string& serial, const std::string& host, int port);

    // The result code of the last operation.
    int Status() const { return status_; }
    const std::string& Serial() const { return serial_; }

private:
    class Pimpl;

    void Create();

    std::unique_ptr<Pimpl> pimpl_;  // null when its allocation failed
    std::string serial_;
    int status_;
};
