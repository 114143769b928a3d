// A printer's life: construction, activation as a user of the notification
// listener, deactivation, destruction.
#include "printer/pseudo_printer.h"

#include "media/media_data.h"
#include "net/rest_api.h"
#include "net/udp_receiver.h"
#include "util/logger.h"

PseudoPrinter::PseudoPrinter(const PrinterInfo& info) : info_(info) {
    boost::mutex::scoped_lock lock(mediaMutex_);
    media_.reset(new MediaData());
    ORL_LOG("PseudoPrinter::PseudoPrinter", "new printer serial:%s, ip:%s, server:%s", info_.serial.c_str(),
            info_.IP.c_str(), info_.serverAddress.c_str());
}

// The members then go in reverse order of declaration: lock_ first (its
// destruction drains and closes the semaphore), media_ later.
PseudoPrinter::~PseudoPrinter() { Deactivate(); }

// The printer counts as a listener user only when its start succeeded; an
// open printer whose start failed tries again when it is opened again.
int PseudoPrinter::Activate() {
    try {
        boost::mutex::scoped_lock lock(activeMutex_);
        active_.store(true);
        if (!listening_) listening_ = UDPReceiverSingleton::get_mutable_instance().Start() == 0;
    } catch (...) {
    }
    return kPrnNoError;
}

int PseudoPrinter::Deactivate() {
    try {
        bool stopListener = false;
        {
            boost::mutex::scoped_lock lock(activeMutex_);
            if (active_.load()) {
                active_.store(false);
                {
                    boost::mutex::scoped_lock receiversLock(receiversMutex_);
                    receivers_.clear();
                }
                stopListener = listening_;
                listening_ = false;
            }
        }
        // Without any printer mutex: the last stop waits for the listener's
        // worker, which may be waiting for the manager inside the callback.
        if (stopListener && !UDPReceiverSingleton::is_destroyed()) UDPReceiverSingleton::get_mutable_instance().Stop();
    } catch (...) {
    }
    return kPrnNoError;
}

std::string PseudoPrinter::GetMediaPath() const {
    if (!info_.serial.empty()) return PrinterMediaPath(info_.serial);
    return ServerParsePath(info_.id);
}
