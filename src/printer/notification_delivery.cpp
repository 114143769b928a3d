// The listener's callback, and the count of notification work that the
// process's exit closes and waits for.
#include "printer/notification_delivery.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include <boost/optional.hpp>

#include "media/xml_data.h"
#include "printer/printer_manager.h"
#include "printer/pseudo_printer.h"

namespace delivery {
namespace {

// All of these are trivially destructible, so they stay usable by a thread
// that still runs while the process's static objects are destroyed.
std::atomic<bool> gClosing{false};       // exit has begun
std::atomic<int> gBusy{0};               // counted pieces of work running
std::atomic<bool> gKeepPrinters{false};  // past the exit wait: printers are kept, not released
std::atomic<int> gReleasing{0};          // delivery threads releasing their printer now
thread_local bool tDeliveryThread = false;

// Printers kept by delivery threads that ended after the exit wait.  The
// list stays reachable from this pointer until the process is gone.
struct Kept {
    boost::shared_ptr<const PseudoPrinter> printer;
    Kept* next;
};
std::atomic<Kept*> gKept{nullptr};

void Keep(boost::shared_ptr<const PseudoPrinter>& printer) {
    try {
        Kept* kept = new Kept{printer, gKept.load()};
        while (!gKept.compare_exchange_weak(kept->next, kept)) {
        }
        printer.reset();  // the list holds it now
    } catch (...) {
        printer.reset();  // no memory for the list: release after all
    }
}

void SleepBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

void CloseAtExitHandler() { CloseAtExit(kExitDeliveryWaitMs); }

// Constructed after the printer manager (its constructor makes sure the
// manager, and with it the listener, exist), so destroyed before them: the
// exit closes notification work while the manager is still whole.  The
// start-up registers the same close to run earlier still (CloseAtExitFirst),
// before the static objects of the files initialised after this one go.
struct ExitGuard {
    ExitGuard() {
        try {
            PseudoPrinterManager::Instance();
        } catch (...) {
        }
    }
    ~ExitGuard() { CloseAtExit(kExitDeliveryWaitMs); }
};
ExitGuard gExitGuard;

}  // namespace

bool Enter() {
    gBusy.fetch_add(1);
    if (gClosing.load()) {
        gBusy.fetch_sub(1);
        return false;
    }
    return true;
}

void EnterHandedOn() { gBusy.fetch_add(1); }

void Leave() { gBusy.fetch_sub(1); }

bool Closing() { return gClosing.load(); }

void MarkDeliveryThread() { tDeliveryThread = true; }

void FinishDelivery(boost::shared_ptr<const PseudoPrinter>& printer) {
    // Until the exit wait is over the manager holds every printer as well,
    // so this release only counts down a share.
    gReleasing.fetch_add(1);
    if (!gKeepPrinters.load()) printer.reset();
    gReleasing.fetch_sub(1);
    if (printer) Keep(printer);
    Leave();
}

void CloseAtExit(int waitMs) {
    if (gClosing.exchange(true)) return;
    // A receiver that ends the process is itself counted work.
    const int own = tDeliveryThread ? 1 : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (gBusy.load() > own && std::chrono::steady_clock::now() < deadline) SleepBriefly();
    gKeepPrinters.store(true);
    // A release that began before the line above is a single count-down.  A
    // thread ended inside it never finishes it (Windows ends every other
    // thread before a DLL's exit handlers run), so the wait is bounded.
    const auto released = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitReleaseWaitMs);
    while (gReleasing.load() > 0 && std::chrono::steady_clock::now() < released) SleepBriefly();
}

void CloseAtExitFirst() { std::atexit(&CloseAtExitHandler); }

}  // namespace delivery

namespace {

// Counts the notification being handled on the worker for as long as it runs.
class WorkScope {
public:
    WorkScope() : entered_(delivery::Enter()) {}
    ~WorkScope() {
        if (entered_) delivery::Leave();
    }
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;
    bool Entered() const { return entered_; }

private:
    bool entered_;
};

}  // namespace

void OnNotification(const boost::asio::ip::udp::endpoint& sender, const std::vector<char>& datagram) {
    try {
        const WorkScope scope;
        if (!scope.Entered() || datagram.empty()) return;

        // The text ends at the first NUL (the listener always adds one).
        const std::size_t length = ::strnlen(datagram.data(), datagram.size());
        XmlData notification;
        try {
            std::istringstream in(std::string(datagram.data(), length));
            notification.Load(in);
        } catch (...) {
            return;  // not well-formed XML: dropped without a word
        }
        const boost::optional<std::string> serial = notification.GetValue("data.serial");
        if (!serial || PseudoPrinterManager::IsGone()) return;

        const int handle = PseudoPrinterManager::Instance().FindHandleBySerial(*serial);
        if (handle <= 0) return;
        const boost::shared_ptr<PseudoPrinter> printer = printer::GetPrinterByHandle(handle);
        if (!printer) return;  // closed
        printer->Notify(handle, sender, notification.GetPtree());
    } catch (...) {
    }
}
