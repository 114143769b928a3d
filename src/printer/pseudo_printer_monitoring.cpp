// Monitoring calls and the printer's attribute word.  Each call first asks
// the server whether the printer can be monitored (the gate), then works on
// the printer's cross-process lock under lockMutex_, which is held across the
// lock's waits and the attribute polls: monitoring calls on one printer run
// one after another.  No other library mutex is taken under lockMutex_.
#include <map>
#include <sstream>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/thread.hpp>

#include "net/http_receiver.h"
#include "net/rest_api.h"
#include "printer/printer_lock.h"
#include "printer/pseudo_printer.h"

namespace {

// The gate's verdict on an attribute request: 0 when the printer can be
// monitored, -7 when no server answered, -6 otherwise.
int MonitoringGate(const AttributesResult& attributes) {
    if (attributes.result == kPrnNoError && (attributes.attributes & kAttrMonitorable)) return kPrnNoError;
    return attributes.result == kPrnErrorServerNotFound ? kPrnErrorServerNotFound : kPrnErrorNotSupported;
}

}  // namespace

// Takes no lock: info_ never changes.
AttributesResult PseudoPrinter::GetAttributes() const {
    AttributesResult result;
    std::ostringstream headers;
    std::ostringstream body;
    const std::map<std::string, std::string> noQuery;
    const int status = HttpReceiver().Get(info_.serverAddress, info_.serverPort, PrinterAttributesPath(info_.serial),
                                          noQuery, headers, body);
    if (status == 200) {
        unsigned int word = 0;
        if (!printer::ParseAttributeWord(body.str(), word)) word = 0;
        result.result = kPrnNoError;
        result.attributes = word;
    } else {
        result.result = status < 0 ? kPrnErrorServerNotFound : kPrnErrorRequestFailed;
    }
    return result;
}

int PseudoPrinter::StartMonitoring() {
    const int gate = MonitoringGate(GetAttributes());
    if (gate != kPrnNoError) return gate;

    boost::mutex::scoped_lock lock(lockMutex_);
    if (lock_) return kPrnErrorAlreadyExists;
    lock_.reset(new PrinterLock(info_.serial));
    const int status = lock_->Status();
    // A failed lock holds no semaphore, so dropping it drains nothing.
    if (status != kPrnNoError) lock_.reset();
    return status;
}

int PseudoPrinter::StopMonitoring() {
    const int gate = MonitoringGate(GetAttributes());
    if (gate != kPrnNoError) return gate;

    boost::mutex::scoped_lock lock(lockMutex_);
    if (!lock_) return kPrnErrorHandleNotFound;
    // Destroying the lock waits until no other process holds a slot, then
    // closes this process's handle.  The printer is unmonitored from here on,
    // whatever the poll below reports.
    lock_.reset();

    // Wait until the server no longer reports the lock.  Every failed
    // request ends the wait with -7: the server is gone or no longer usable.
    for (;;) {
        const AttributesResult attributes = GetAttributes();
        if (attributes.result != kPrnNoError) return kPrnErrorServerNotFound;
        if (!(attributes.attributes & kAttrLocked)) return kPrnNoError;
        boost::this_thread::sleep(boost::posix_time::milliseconds(kStopPollIntervalMs));
    }
}

int PseudoPrinter::Update() {
    const int gate = MonitoringGate(GetAttributes());
    if (gate != kPrnNoError) return gate;

    boost::mutex::scoped_lock lock(lockMutex_);
    if (!lock_) return kPrnErrorHandleNotFound;
    lock_->Update(info_.serial, info_.serverAddress, info_.serverPort);
    return lock_->Status();
}
