#pragma once
// A one-shot probe: does the lock semaphore of a printer exist?  Created for
// one check and destroyed right after it; it never keeps a handle.
#include <memory>
#include <string>

class PrinterLockChecker {
public:
    // Opens the semaphore of the serial's lock name and closes it at once;
    // IsLocked() tells whether that worked (no such semaphore and a refused
    // open alike give false).  Throws std::bad_alloc when the private part
    // cannot be allocated.
    explicit PrinterLockChecker(const std::string& serial);
    virtual ~PrinterLockChecker();
    PrinterLockChecker(const PrinterLockChecker&) = delete;
    PrinterLockChecker& operator=(const PrinterLockChecker&) = delete;

    bool IsLocked() const { return locked_; }

private:
    class Pimpl;

    std::string serial_;
    std::unique_ptr<Pimpl> pimpl_;
    bool locked_;
};
