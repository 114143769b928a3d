#pragma once
#include <cstddef>
#include <deque>

#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/system/error_code.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "net/udp_constants.h"
#include "net/udp_received_message.h"

// The listener's open socket (bound to kNotificationPort, joined to
// kNotificationGroup), the I/O thread that receives into it and the queue
// of received datagrams.  The queue holds at most kMaxQueuedDatagrams: when
// a flood outruns the worker, the oldest datagram is dropped for the newest,
// so the memory stays bounded and what is delivered is recent.  Call order: constructor, StartThread, any number
// of PopMessage (one worker), Stop, destructor.
class UDPRecvHandler {
public:
    static constexpr std::size_t kMaxQueuedDatagrams = 1024;

    // Sets the socket up and starts the first receive; throws
    // boost::system::system_error when any step fails.
    UDPRecvHandler();
    virtual ~UDPRecvHandler();
    UDPRecvHandler(const UDPRecvHandler&) = delete;
    UDPRecvHandler& operator=(const UDPRecvHandler&) = delete;

    // Starts the I/O thread, which runs the I/O service until it is stopped.
    void StartThread();
    // The oldest queued message; waits once for one when the queue is empty
    // and then yields the empty message if there is still none.
    ReceivedMessage PopMessage();
    // Stops the I/O service and thread, shuts the socket down and pushes the
    // wake-up message (one NUL byte).  Never fails.
    void Stop();

private:
    void RunIo();
    void StartReceive();
    void HandleReceive(const boost::system::error_code& ec, std::size_t bytes);
    void PushMessage(const boost::asio::ip::udp::endpoint& sender, const char* data, std::size_t length);
    void Enqueue(ReceivedMessage message);

    boost::asio::io_service io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint sender_;
    // The next message's bytes: each receive goes straight into a fresh
    // vector of kDatagramBufferSize + 1 bytes, which is then queued as it is.
    boost::shared_ptr<std::vector<char> > receiving_;
    boost::thread ioThread_;
    std::deque<ReceivedMessage> queue_;
    boost::mutex queueMutex_;
    boost::condition_variable queueCv_;
};
