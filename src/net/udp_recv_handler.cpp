#include "net/udp_recv_handler.h"
#include "platform/socket.h"

#include <cstring>
#include <exception>
#include <utility>

#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/placeholders.hpp>
#include <boost/bind/bind.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/lock_guard.hpp>

UDPRecvHandler::UDPRecvHandler() : io_(), socket_(io_), sender_(), ioThread_() {
    // Each step throws boost::system::system_error on failure; the members
    // built so far are then destroyed again.
    socket_.open(boost::asio::ip::udp::v4());
    platform::SetNoInherit(socket_.native_handle());
    socket_.set_option(boost::asio::socket_base::reuse_address(true));
    socket_.bind(boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::any(), kNotificationPort));
    const boost::asio::ip::address_v4 group = boost::asio::ip::make_address_v4(kNotificationGroup);
    socket_.set_option(boost::asio::ip::multicast::join_group(group, boost::asio::ip::address_v4::any()));
    StartReceive();
}

UDPRecvHandler::~UDPRecvHandler() {
    // Normally Stop has ended the I/O thread already.  Should it still run
    // (a Stop that failed part-way, or none at all), end it here so that it
    // never outlives the members it uses.
    try {
        if (ioThread_.joinable() && ioThread_.get_id() != boost::this_thread::get_id()) {
            io_.stop();
            ioThread_.join();
        }
    } catch (...) {
    }
    boost::system::error_code ignored;
    socket_.close(ignored);
}

void UDPRecvHandler::StartThread() { ioThread_ = boost::thread(boost::bind(&UDPRecvHandler::RunIo, this)); }

void UDPRecvHandler::RunIo() {
    // No exception leaves the thread.  The completion handlers catch their
    // own failures; whatever still comes out of the service ends the loop
    // only once the service is stopped.
    for (;;) {
        try {
            io_.run();
            return;
        } catch (...) {
            if (io_.stopped()) {
                return;
            }
        }
    }
}

void UDPRecvHandler::StartReceive() {
    if (!receiving_) receiving_ = boost::make_shared<std::vector<char> >(kDatagramBufferSize + 1, '\0');
    socket_.async_receive_from(boost::asio::buffer(receiving_->data(), kDatagramBufferSize), sender_,
                               boost::bind(&UDPRecvHandler::HandleReceive, this, boost::asio::placeholders::error,
                                           boost::asio::placeholders::bytes_transferred));
}

void UDPRecvHandler::HandleReceive(const boost::system::error_code& /*ec*/, std::size_t bytes) {
    // Whatever the completion reports, queue what arrived and receive again.
    // An error with no bytes queues a message of one NUL, which the worker
    // skips.  An oversized datagram arrives cut to the buffer.
    if (bytes > kDatagramBufferSize) {
        bytes = kDatagramBufferSize;
    }
    try {
        boost::shared_ptr<std::vector<char> > data;
        data.swap(receiving_);
        data->resize(bytes + 1);
        (*data)[bytes] = '\0';
        Enqueue(ReceivedMessage(sender_, std::move(data)));
    } catch (...) {
        // No memory: the datagram is dropped.
    }
    try {
        StartReceive();
    } catch (...) {
        // Out of memory for the next receive: the listener falls silent, and
        // the I/O thread ends when the service runs out of work.
    }
}

void UDPRecvHandler::PushMessage(const boost::asio::ip::udp::endpoint& sender, const char* data, std::size_t length) {
    try {
        boost::shared_ptr<std::vector<char> > bytes = boost::make_shared<std::vector<char> >(length + 1, '\0');
        if (data != nullptr && length != 0) {
            std::memcpy(bytes->data(), data, length);
        }
        (*bytes)[length] = '\0';
        Enqueue(ReceivedMessage(sender, std::move(bytes)));
    } catch (...) {
        // No memory: the datagram is dropped.
    }
}

void UDPRecvHandler::Enqueue(ReceivedMessage message) {
    boost::lock_guard<boost::mutex> lock(queueMutex_);
    if (queue_.size() >= kMaxQueuedDatagrams) queue_.pop_front();
    queue_.push_back(std::move(message));
    queueCv_.notify_one();
}

ReceivedMessage UDPRecvHandler::PopMessage() {
    boost::unique_lock<boost::mutex> lock(queueMutex_);
    if (queue_.empty()) {
        // One wait, no loop: a wake with an empty queue yields the empty
        // message, which the worker skips before it waits again.
        queueCv_.wait(lock);
    }
    if (!queue_.empty()) {
        ReceivedMessage message(std::move(queue_.front()));
        queue_.pop_front();
        return message;
    }
    return ReceivedMessage();
}

void UDPRecvHandler::Stop() {
    try {
        io_.stop();
        while (!io_.stopped()) {
            boost::this_thread::sleep(boost::posix_time::milliseconds(kIoStopPollIntervalMs));
        }
        if (socket_.is_open()) {
            boost::system::error_code ignored;
            socket_.shutdown(boost::asio::ip::udp::socket::shutdown_both, ignored);
        }
        PushMessage(boost::asio::ip::udp::endpoint(), nullptr, 0);
        if (ioThread_.joinable() && ioThread_.get_id() != boost::this_thread::get_id()) {
            ioThread_.join();
        }
    } catch (...) {
    }
}
