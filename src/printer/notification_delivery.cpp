// The listener's callback, and the count of notification work that the
// process's exit closes and waits for.
#include "printer/notification_delivery.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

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

namespace {

struct Pending {
    int handle;
    std::string xml;
    int type;
};

struct PrinterDeliveries {
    std::deque<Pending> pending;
    int running = 0;  // delivery threads started and not yet ended
};

// A printer is a key here exactly while one of its delivery threads runs
// (or is being started); those threads hold a share of it, so the key
// stays unique.
struct PendingQueues {
    std::mutex mutex;
    std::map<const PseudoPrinter*, PrinterDeliveries> byPrinter;
};

// One delivery thread of the printer has ended (or never started); the
// printer's entry goes with its last one.
void ThreadGone(PendingQueues& queues, const PseudoPrinter* printer) {
    const auto it = queues.byPrinter.find(printer);
    if (it == queues.byPrinter.end()) return;
    if (--it->second.running <= 0) queues.byPrinter.erase(it);
}

// Never destroyed: delivery threads may still use it while the process's
// static objects go.
PendingQueues& Queues() {
    static PendingQueues* const queues = new PendingQueues();
    return *queues;
}

// The next notification of the printer; false (and this thread counted
// off) when none is left or the process is exiting.
bool TakeNext(const PseudoPrinter* printer, Pending& next) {
    PendingQueues& queues = Queues();
    std::lock_guard<std::mutex> lock(queues.mutex);
    const auto it = queues.byPrinter.find(printer);
    if (it == queues.byPrinter.end()) return false;
    if (it->second.pending.empty() || Closing()) {
        if (Closing()) it->second.pending.clear();
        ThreadGone(queues, printer);
        return false;
    }
    next = std::move(it->second.pending.front());
    it->second.pending.pop_front();
    return true;
}

// The body of a printer's delivery thread.  It owns its share of the
// printer, which keeps the printer alive while its receivers run.
void RunDeliveries(boost::shared_ptr<const PseudoPrinter>& owned) {
    MarkDeliveryThread();
    boost::shared_ptr<const PseudoPrinter> printer;
    printer.swap(owned);
    Pending next;
    try {
        while (TakeNext(printer.get(), next)) {
            printer->NotifyReceivers(next.handle, std::move(next.xml), next.type);
        }
    } catch (...) {
        // No memory to copy the receivers: this thread ends, the others go on.
        PendingQueues& queues = Queues();
        std::lock_guard<std::mutex> lock(queues.mutex);
        ThreadGone(queues, printer.get());
    }
    FinishDelivery(printer);
}

}  // namespace

void Post(const boost::shared_ptr<const PseudoPrinter>& printer, int handle, std::string xml, int type) {
    try {
        PendingQueues& queues = Queues();
        bool start = false;
        {
            std::lock_guard<std::mutex> lock(queues.mutex);
            PrinterDeliveries& deliveries = queues.byPrinter[printer.get()];
            if (deliveries.pending.size() >= kMaxPendingPerPrinter) deliveries.pending.pop_front();
            deliveries.pending.push_back(Pending{handle, std::move(xml), type});
            start = deliveries.running < kMaxDeliveryThreads;
            if (start) ++deliveries.running;
        }
        if (!start) return;
        // The thread gets its own share of the printer; the count of running
        // delivery work covers it from here to its end.  A std::thread owns
        // its function object itself, so everything the thread uses is also
        // destroyed on it, never by this thread after it has ended.
        boost::shared_ptr<const PseudoPrinter> share = printer;
        EnterHandedOn();
        try {
            std::thread thread([share]() mutable { RunDeliveries(share); });
            thread.detach();
        } catch (...) {
            Leave();
            std::lock_guard<std::mutex> lock(queues.mutex);
            const auto it = queues.byPrinter.find(printer.get());
            if (it != queues.byPrinter.end() && it->second.running == 1) it->second.pending.clear();
            ThreadGone(queues, printer.get());
        }
    } catch (...) {
    }
}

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
            notification.Load(std::string(datagram.data(), length));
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
