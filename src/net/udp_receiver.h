#pragma once
#include <atomic>
#include <vector>

#include <boost/asio/ip/udp.hpp>
#include <boost/function.hpp>
#include <boost/serialization/singleton.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

class UDPRecvHandler;

// The process-wide notification listener (the object of
// boost::serialization::singleton<UDPReceiver>).  Counts its users: the
// first Start opens the socket and starts an I/O thread and a worker thread
// that passes each datagram to callback_; the Stop that brings the count to
// 0 stops both threads, waiting for them with no lock held, and closes the
// socket.
class UDPReceiver {
public:
    // Called on the worker thread with the datagram's source and its bytes
    // followed by one NUL (size at least 2); datagrams are passed one at a
    // time in arrival order.
    typedef boost::function<void(const boost::asio::ip::udp::endpoint& sender, const std::vector<char>& datagram)>
        Callback;

    UDPReceiver();
    virtual ~UDPReceiver();
    UDPReceiver(const UDPReceiver&) = delete;
    UDPReceiver& operator=(const UDPReceiver&) = delete;

    // 0; or kPrnErrorUnexpected (-9999) when setting the listener up fails,
    // with nothing left running and the user count unchanged.
    int Start();
    // Always 0.  Does nothing when the count is already 0.
    int Stop();

    // Swaps `callback` into callback_ (same as writing callback_ directly).
    void SetCallback(Callback callback);

    // The installed callback: written once before the first Start and not
    // changed afterwards (each start hands its worker a copy).
    Callback callback_;

private:
    typedef boost::shared_ptr<std::atomic<bool> > Flag;
    static void Run(boost::shared_ptr<UDPRecvHandler> handler, Flag running, Callback callback);

    int startCount_;
    boost::mutex mutex_;
    boost::shared_ptr<UDPRecvHandler> handler_;
    Flag running_;  // go-on flag of the current start; each start gets its own
    boost::thread worker_;
};

// The process-wide listener.
typedef boost::serialization::singleton<UDPReceiver> UDPReceiverSingleton;
