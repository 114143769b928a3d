#pragma once
// The listener's callback, which hands each notification datagram to the
// open printer it names, and the guard that lets notification work end
// cleanly when the process exits (or the library is let go) while
// notifications are still arriving.
#include <cstddef>
#include <string>
#include <vector>

#include <boost/asio/ip/udp.hpp>
#include <boost/shared_ptr.hpp>

class PseudoPrinter;

// Installed into the listener by OnceInit; runs on the listener's worker
// thread with the datagram's source and its bytes followed by one NUL.  Lets
// no exception out.
void OnNotification(const boost::asio::ip::udp::endpoint& sender, const std::vector<char>& datagram);

// Notification work at exit.  Every piece of it (a notification being
// handled on the listener's worker, a delivery thread from its start to its
// end) is counted while it runs.  When the process exits, before the printer
// manager is destroyed, the count is closed: new notifications are dropped,
// delivery threads call no further receiver, and the exit waits a bounded
// time (kExitDeliveryWaitMs) for the running work to end.  A delivery thread
// that ends only after that wait keeps its printer for the rest of the
// process instead of releasing it, so that no printer is destroyed while the
// library's singletons are.
namespace delivery {

// The longest wait at exit for receivers still running, in milliseconds.
const int kExitDeliveryWaitMs = 2000;
// How long the exit waits for a printer release that is under way.
const int kExitReleaseWaitMs = 200;

// Delivery threads and waiting notifications of one printer.  Each
// notification starts a delivery thread of its own unless the printer has
// kMaxDeliveryThreads running; a thread takes the waiting notifications in
// arrival order and ends when none is left.  So deliveries overlap as
// before (a slow receiver holds up neither the listener nor the next
// notification), but a flood runs at most that many threads per printer,
// and when it outruns the receivers the oldest waiting notification is
// dropped for the newest.
const int kMaxDeliveryThreads = 8;
const std::size_t kMaxPendingPerPrinter = 256;

// Queues one notification (its text and type, for the receivers of the
// printer's handle) and starts a delivery thread for it if the printer has
// fewer than kMaxDeliveryThreads.  A thread that cannot be started leaves
// the notification to the printer's running threads, or drops it when none
// runs.  Never throws.
void Post(const boost::shared_ptr<const PseudoPrinter>& printer, int handle, std::string xml, int type);

// Counts one piece of notification work; false (and nothing counted) once
// the process is exiting.
bool Enter();
// Counts one piece of work that is handed on from work already counted (a
// delivery thread started by a notification being handled).
void EnterHandedOn();
// Ends one counted piece of work.
void Leave();
// True once the process has begun to exit.
bool Closing();

// Marks the calling thread as a delivery thread (its own counted work is not
// waited for if it is the thread that exits the process).
void MarkDeliveryThread();

// The last step of a delivery thread: releases its share of the printer
// (or, past the exit wait, keeps it for good), then Leave.
void FinishDelivery(boost::shared_ptr<const PseudoPrinter>& printer);

// What happens at exit: close, wait for running work, let the manager go.
// Public for tests; runs once (later calls return at once).
void CloseAtExit(int waitMs);

// Registers CloseAtExit (with kExitDeliveryWaitMs) as an exit handler, so
// that it runs before any static object made until now is destroyed: the
// tables and constants that running receivers may still use through the
// exported calls outlive the wait.  Called by the one-time start-up; the
// static guard stays as the fallback.
void CloseAtExitFirst();

}  // namespace delivery
