#include "printer/printer_manager.h"

#include <new>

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
    // The table is taken out under the mutex, so that a notification being
    // handled meanwhile finds an empty table, and released without it: an
    // active printer stops the listener when it goes, which waits for the
    // listener's worker.
    std::vector<boost::shared_ptr<PseudoPrinter> > printers;
    {
        boost::mutex::scoped_lock lock(mutex_);
        printers.swap(printers_);
    }
    printers.clear();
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

    for (std::size_t i = 0; i < printers_.size(); ++i) {
        if (match(printers_[i], key)) {
            printers_[i]->Activate();
            return static_cast<int>(i + 1);
        }
    }

    const PrinterQueryResult query = QueryPrinter(key, openType);
    if (query.result != kPrnNoError) return query.result;

    // Room first: once the new printer is active, nothing may fail, because
    // releasing it would stop the listener under the manager mutex.
    printers_.reserve(printers_.size() + 1);
    boost::shared_ptr<PseudoPrinter> printer;
    try {
        printer.reset(new PseudoPrinter(query.info));
        printer->Activate();
    } catch (const std::bad_alloc&) {
        return kPrnErrorNoMemory;
    } catch (...) {
        return kPrnErrorUnexpected;
    }
    printers_.push_back(printer);
    return static_cast<int>(printers_.size());
}

boost::shared_ptr<PseudoPrinter> PseudoPrinterManager::GetPrinter(int handle) {
    boost::mutex::scoped_lock lock(mutex_);
    const int count = static_cast<int>(printers_.size());
    if (handle > 0 && handle - 1 < count && printers_[handle - 1]->IsActive()) return printers_[handle - 1];
    return boost::shared_ptr<PseudoPrinter>();
}

int PseudoPrinterManager::FindHandleBySerial(const std::string& serial) {
    boost::mutex::scoped_lock lock(mutex_);
    for (std::size_t i = 0; i < printers_.size(); ++i) {
        if (MatchSerial(printers_[i], serial)) return static_cast<int>(i + 1);
    }
    return kPrnErrorUnknownId;
}

int PseudoPrinterManager::AppendPrinter(const boost::shared_ptr<PseudoPrinter>& printer) {
    boost::mutex::scoped_lock lock(mutex_);
    printers_.push_back(printer);
    return static_cast<int>(printers_.size());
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
