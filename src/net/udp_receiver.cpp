#include "net/udp_receiver.h"

#include <new>
#include <utility>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/lock_guard.hpp>

#include "ORL_MDL.h"
#include "net/udp_recv_handler.h"
#include "platform/platform.h"

UDPReceiver::UDPReceiver()
    : callback_(),
      startCount_(0),
      mutex_(),
      handler_(),
      running_(boost::make_shared<std::atomic<bool> >(true)),
      worker_() {}

// Neither stops nor waits: by the time the listener goes, every user has
// stopped it.  A worker still running keeps its own handler, flag and copy
// of the callback, so it touches nothing of this object.  When the process's
// exit has already ended the other threads, a handler still started is kept
// to the end of the process: its destruction would wait for its I/O thread and
// for its pending receive, and neither can end any more.
UDPReceiver::~UDPReceiver() {
    if (!handler_ || !platform::OtherThreadsEnded()) return;
    // Placed in static storage, not on the heap: an ended thread may hold
    // the heap's lock.
    alignas(boost::shared_ptr<UDPRecvHandler>) static unsigned char kept[sizeof(boost::shared_ptr<UDPRecvHandler>)];
    new (kept) boost::shared_ptr<UDPRecvHandler>(std::move(handler_));
}

void UDPReceiver::SetCallback(Callback callback) { callback_.swap(callback); }

int UDPReceiver::Start() {
    try {
        boost::lock_guard<boost::mutex> lock(mutex_);
        if (startCount_ != 0) {
            ++startCount_;
            return kPrnNoError;
        }
        // A fresh go-on flag, handler and worker for this start; a worker of
        // an earlier start that is still ending keeps its own.
        Flag running;
        boost::shared_ptr<UDPRecvHandler> handler;
        bool ioStarted = false;
        try {
            running = boost::make_shared<std::atomic<bool> >(true);
            running_ = running;
            handler.reset(new UDPRecvHandler());
            handler_ = handler;
            handler->StartThread();
            ioStarted = true;
            worker_ = boost::thread(boost::bind(&UDPReceiver::Run, handler, running, callback_));
        } catch (...) {
            if (running) {
                running->store(false);
            }
            if (handler && ioStarted) {
                handler->Stop();
            }
            handler_.reset();
            return kPrnErrorUnexpected;
        }
        ++startCount_;
        return kPrnNoError;
    } catch (...) {
        return kPrnErrorUnexpected;
    }
}

int UDPReceiver::Stop() {
    try {
        boost::shared_ptr<UDPRecvHandler> handler;
        boost::thread worker;
        {
            boost::lock_guard<boost::mutex> lock(mutex_);
            if (startCount_ == 0) {
                return kPrnNoError;
            }
            if (--startCount_ > 0) {
                return kPrnNoError;
            }
            running_->store(false);
            handler.swap(handler_);
            worker = std::move(worker_);
        }
        // The wait runs without the lock: the worker may be inside the
        // callback, waiting for a lock that a thread now in Start holds.
        if (handler) {
            handler->Stop();
        }
        try {
            if (worker.joinable()) {
                if (worker.get_id() == boost::this_thread::get_id()) {
                    worker.detach();  // the last stop came from the callback itself
                } else {
                    worker.join();
                }
            }
        } catch (...) {
        }
        handler.reset();
    } catch (...) {
    }
    return kPrnNoError;
}

void UDPReceiver::Run(boost::shared_ptr<UDPRecvHandler> handler, Flag running, Callback callback) {
    for (;;) {
        try {
            ReceivedMessage message = handler->PopMessage();
            if (message.data && message.data->size() > 1 && callback) {
                try {
                    callback(message.sender, *message.data);
                } catch (...) {
                }
            }
        } catch (...) {
        }
        if (!running->load()) {
            return;
        }
    }
}
