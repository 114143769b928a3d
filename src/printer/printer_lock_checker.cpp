#include "printer/printer_lock_checker.h"

#include <new>

#include "platform/named_semaphore.h"
#include "printer/printer_lock.h"
#include "util/text_convert.h"

class PrinterLockChecker::Pimpl {
public:
    virtual ~Pimpl() {}

    platform::NamedSemaphore* semaphore_ = nullptr;
    std::wstring name_;
};

PrinterLockChecker::PrinterLockChecker(const std::string& serial) : serial_(serial), locked_(false) {
    pimpl_.reset(new (std::nothrow) Pimpl);
    if (!pimpl_) throw std::bad_alloc();
    pimpl_->name_ = printer::LockName(serial_);
    if (platform::OpenNamedSemaphore(util::WideToUtf8(pimpl_->name_), &pimpl_->semaphore_) ==
        platform::SemaphoreResult::kOk) {
        locked_ = true;
        platform::CloseNamedSemaphore(pimpl_->semaphore_);
        pimpl_->semaphore_ = nullptr;
    }
}

// Defined here because unique_ptr needs the complete Pimpl to delete it.
PrinterLockChecker::~PrinterLockChecker() {}
