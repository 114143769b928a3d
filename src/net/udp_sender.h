#pragma once
#include <cstddef>
#include <ostream>
#include <string>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/system/error_code.hpp>

// One discovery exchange: sends one request datagram to the discovery group
// and takes the first datagram that comes back within the time-out as the
// reply.  Runs entirely on the calling thread; one object serves one exchange.
class UDPSender {
public:
    UDPSender();
    virtual ~UDPSender();
    UDPSender(const UDPSender&) = delete;
    UDPSender& operator=(const UDPSender&) = delete;

    // Sends `request` (its bytes, no terminator) to kDiscoveryGroup:kDiscoveryPort
    // and waits up to kDiscoveryTimeoutSeconds for one datagram.  Returns the
    // number of bytes received (0 on failure and for an empty datagram).  Writes
    // the reply up to its first NUL to `reply`, or the failure's text.  Sets
    // `serverAddress` to the sender's dotted-decimal address when a datagram
    // arrived, and leaves it unchanged otherwise.  Never throws.
    std::size_t Send(const std::string& request, std::ostream& reply, std::string& serverAddress);

private:
    std::size_t SendAndReceive(const std::string& request, std::ostream& reply, const boost::asio::ip::address& group,
                               std::string& serverAddress);
    std::size_t Receive(const boost::asio::mutable_buffer& buffer, boost::posix_time::time_duration timeout,
                        boost::asio::ip::udp::endpoint& sender, boost::system::error_code& ec);
    void CheckDeadline();
    static void HandleReceive(const boost::system::error_code& ec, std::size_t length, boost::system::error_code* outEc,
                              std::size_t* outLength);

    boost::asio::io_service io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::deadline_timer deadline_;
};
