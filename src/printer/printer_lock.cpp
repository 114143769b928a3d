/*
 * Creates a named semaphore with four free slots for a printer's serial and uses it to wait until
 * other holders are gone. The constructor builds the name and creates the semaphore, Update polls
 * the server for the lock bit before it drains, and the destructor drains and closes. Draining
 * needs the handle, which is there only after a successful creation. Outcomes go to status_, where
 * a later one replaces an earlier one.
 */
#include "printer/printer_lock.h"

#include <map>
#include <new>
#include <sstream>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/thread.hpp>

#include "ORL_MDL.h"
#include "net/http_receiver.h"
#include "net/rest_api.h"
#include "platform/named_semaphore.h"
#include "platform/platform.h"
#include "printer/printer_lock_checker.h"
#include "printer/pseudo_printer.h"  // kAttrLocked, kUpdatePollIntervalMs
#include "util/text_convert.h"

const std::wstring kLockNamePrefix = L"Global\\VornAPILock_";

namespace printer {

std::wstring LockName(const std::string& serial) {
    return kLockNamePrefix + util::Utf8ToWideWithFallback(serial, L"?");
}

bool ParseAttributeWord(const std::string& body, unsigned int& word) {
    std::size_t i = 0;
    while (i < body.size() && (body[i] == ' ' || (body[i] >= '\t' && body[i] <= '\r'))) ++i;
    if (i == body.size() || body[i] < '0' || body[i] > '9') return false;
    unsigned long long value = 0;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(body[i] - '0');
        // Checked after each digit, so value never nears its 64-bit limit: 4294967295 passes,
        // 4294967296 returns false with word untouched.
        if (value > 0xFFFFFFFFull) return false;
    }
    word = static_cast<unsigned int>(value);
    return true;
}

}  // namespace printer

class PrinterLock::Pimpl {
public:
    virtual ~Pimpl() {}  // the handle is the owner's to close

    platform::NamedSemaphore* semaphore_ = nullptr;
    std::wstring name_;
};

PrinterLock::PrinterLock(const std::string& serial) : serial_(serial), status_(kPrnNoError) {
    pimpl_.reset(new (std::nothrow) Pimpl);
    if (!pimpl_) {
        status_ = kPrnErrorNoMemory;
        return;
    }
    pimpl_->name_ = printer::LockName(serial_);
    Create();
}

PrinterLock::~PrinterLock() {
    if (pimpl_ && pimpl_->semaphore_) {
        // Blocks for as long as another process keeps a slot; the handle must still be open here,
        // so closing comes second.
        Drain();
        platform::CloseNamedSemaphore(pimpl_->semaphore_);
        pimpl_->semaphore_ = nullptr;
    }
}

void PrinterLock::Create() {
    platform::NamedSemaphore* semaphore = nullptr;
    switch (
        platform::CreateNamedSemaphore(util::WideToUtf8(pimpl_->name_), kLockSlotCount, kLockSlotCount, &semaphore)) {
        case platform::SemaphoreResult::kOk:
            // Set on success alone: in the other cases the pointer stays null, and the destructor
            // neither drains nor closes.
            pimpl_->semaphore_ = semaphore;
            status_ = kPrnNoError;
            break;
        case platform::SemaphoreResult::kAlreadyExists:
            // The name belongs to another lock, here or in another process; it
            // is left untouched.
            status_ = kPrnErrorAlreadyExists;
            break;
        default:
            status_ = kPrnErrorUnexpected;
            break;
    }
}

void PrinterLock::Drain() {
    if (!pimpl_ || !pimpl_->semaphore_) {
        status_ = kPrnErrorUnexpected;
        return;
    }
    for (int i = 0; i < kLockSlotCount; ++i) {
        // With one slot held elsewhere, three waits return at once and the fourth blocks until
        // that slot is released.
        if (platform::WaitNamedSemaphore(pimpl_->semaphore_) != platform::SemaphoreResult::kOk) {
            status_ = kPrnErrorUnexpected;
            return;
        }
    }
    status_ = platform::ReleaseNamedSemaphore(pimpl_->semaphore_, kLockSlotCount) == platform::SemaphoreResult::kOk
                  ? kPrnNoError
                  : kPrnErrorUnexpected;
}

void PrinterLock::Update(const std::string& serial, const std::string& host, int port) {
    try {
        if (!PrinterLockChecker(serial).IsLocked()) return;
        const std::string path = PrinterAttributesPath(serial);
        const std::map<std::string, std::string> noQuery;
        unsigned int word = 0;
        for (;;) {
            // New streams for each round, or a reply would be appended to the one before and the
            // old number parsed again.
            std::ostringstream headers;
            std::ostringstream body;
            if (HttpReceiver().Get(host, port, path, noQuery, headers, body) != 200) {
                status_ = kPrnErrorRequestFailed;
                return;
            }
            // A body without a number keeps the last word, which lacks the bit.
            printer::ParseAttributeWord(body.str(), word);
            if (word & kAttrLocked) break;
            boost::this_thread::sleep(boost::posix_time::milliseconds(kUpdatePollIntervalMs));
        }
        // Not done before the bit is seen: until then all slots may be free merely because nobody
        // has taken one yet.
        Drain();
    } catch (...) {
        status_ = kPrnErrorUnexpected;
    }
}
