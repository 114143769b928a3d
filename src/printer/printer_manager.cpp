#include "printer/printer_manager.h"

#include <new>

#include <boost/make_shared.hpp>
#include <boost/thread/once.hpp>

#include "net/udp_receiver.h"
#include "platform/platform.h"
#include "printer/notification_delivery.h"
#include "printer/pseudo_printer.h"
#include "util/logger.h"
#include "util/text_convert.h"

namespace {

typedef boost::serialization::singleton<PseudoPrinterManager> ManagerSingleton;

boost::once_flag gOnceInitFlag = BOOST_ONCE_INIT;

}  // namespace

bool MatchIP(const boost::shared_ptr<PseudoPrinter>& entry, const std::string& key) { return entry->Info().IP == key; }

bool MatchQueueName(const boost::shared_ptr<PseudoPrinter>& entry, const std::string& key) {
    return entry->Info().queueName == key;
}

bool MatchSerial(const boost::shared_ptr<PseudoPrinter>& entry, const std::string& key) {
    return entry->Info().serial == key;
}

PrinterMatch MatchFor(int openType) {
    switch (openType) {
        case kOpenTypeIP:
            return &MatchIP;
        case kOpenTypeQueueName:
            return &MatchQueueName;
        case kOpenTypeSerial:
            return &MatchSerial;
        default:
            return nullptr;
    }
}

PseudoPrinterManager::PseudoPrinterManager() {
    // The listener is made before the manager is complete, so that it is
    // destroyed after the manager: printers still active when the table goes
    // unregister from it.
    UDPReceiverSingleton::get_mutable_instance();
}

PseudoPrinterManager::~PseudoPrinterManager() {
    // The table is closed under the mutex, so that a notification being
    // handled meanwhile finds an empty table, and its printers are released
    // without it: an active printer stops the listener when it goes, which
    // waits for the listener's worker.  When the process's exit has already
    // ended the other threads, the printers are left to the end of the
    // process: a thread that was ended may hold a mutex that their release
    // would lock, and the listener's threads can no longer be waited for.
    if (platform::OtherThreadsEnded()) return;
    int count;
    {
        boost::mutex::scoped_lock lock(mutex_);
        count = printers_.Close();
    }
    printers_.Release(count);
}

PseudoPrinterManager& PseudoPrinterManager::Instance() { return ManagerSingleton::get_mutable_instance(); }

int PseudoPrinterManager::Open(const char* id, int openType) {
    boost::call_once(gOnceInitFlag, &printer::OnceInit);
    ORL_LOG("PseudoPrinterManager::Open", "printer %s, open type %d", id ? id : "(null)", openType);
    return Instance().OpenImpl(id, openType);
}

int PseudoPrinterManager::OpenFile(const char* path) {
    boost::call_once(gOnceInitFlag, &printer::OnceInit);
    ORL_LOG("PseudoPrinterManager::OpenFile", "%s", path ? path : "(null)");
    return Instance().OpenFileImpl(path);
}

int PseudoPrinterManager::OpenImpl(const char* id, int openType) {
    if (!id) return kPrnErrorBadParam;
    const std::string key = util::ToUtf8(id);

    boost::mutex::scoped_lock lock(mutex_);
    const PrinterMatch match = MatchFor(openType);
    if (!match) return kPrnErrorBadParam;

    for (int i = 0; i < printers_.Size(); ++i) {
        if (match(printers_.At(i), key)) {
            printers_.At(i)->Activate();
            return i + 1;
        }
    }

    const PrinterQueryResult query = QueryPrinter(key, openType);
    if (query.result != kPrnNoError) return query.result;

    // Room first: once the new printer is active, nothing may fail, because
    // releasing it would stop the listener under the manager mutex.
    printers_.Reserve();
    boost::shared_ptr<PseudoPrinter> printer;
    try {
        printer = boost::make_shared<PseudoPrinter>(query.info);
        printer->Activate();
    } catch (const std::bad_alloc&) {
        return kPrnErrorNoMemory;
    } catch (...) {
        return kPrnErrorUnexpected;
    }
    return printers_.Append(printer);
}

boost::shared_ptr<PseudoPrinter> PseudoPrinterManager::GetPrinter(int handle) {
    // No lock: printers never leave the table while the library is loaded,
    // and the active flag is atomic.
    boost::shared_ptr<PseudoPrinter> printer = printers_.Get(handle);
    if (printer && printer->IsActive()) return printer;
    return boost::shared_ptr<PseudoPrinter>();
}

int PseudoPrinterManager::FindHandleBySerial(const std::string& serial) {
    boost::mutex::scoped_lock lock(mutex_);
    for (int i = 0; i < printers_.Size(); ++i) {
        if (MatchSerial(printers_.At(i), serial)) return i + 1;
    }
    return kPrnErrorUnknownId;
}

int PseudoPrinterManager::AppendPrinter(const boost::shared_ptr<PseudoPrinter>& printer) {
    boost::mutex::scoped_lock lock(mutex_);
    printers_.Reserve();
    return printers_.Append(printer);
}

bool PseudoPrinterManager::IsGone() { return ManagerSingleton::is_destroyed(); }

namespace printer {

boost::shared_ptr<PseudoPrinter> GetPrinterByHandle(int handle) {
    if (PseudoPrinterManager::IsGone()) return boost::shared_ptr<PseudoPrinter>();
    return PseudoPrinterManager::Instance().GetPrinter(handle);
}

void OnceInit() {
    platform::PinLibraryModule();
    logger::InitLogger();
    ORL_LOG("OnceInit", "Vorn-API for win ver 1.2.0.94");
    UDPReceiver::Callback callback(&OnNotification);
    UDPReceiverSingleton::get_mutable_instance().callback_.swap(callback);
    delivery::CloseAtExitFirst();
}

}  // namespace printer
