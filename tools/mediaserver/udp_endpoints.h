#pragma once
// The stand-in's two UDP sides: it answers discovery requests sent to its
// multicast group, and sends notification datagrams to the listeners' group.
#include "server_state.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <string>

namespace mediaserver {

class DiscoveryResponder {
public:
    // Binds 0.0.0.0:port with address reuse and joins group.  Throws
    // boost::system::system_error.
    DiscoveryResponder(boost::asio::io_context& io, const std::string& group, unsigned short port,
                       unsigned short httpPort, ServerState& state);

private:
    void Receive();
    void Answer(const boost::asio::ip::udp::endpoint& to, const std::string& bytes);
    std::string ReplyText() const;

    boost::asio::io_context& io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint sender_;
    char buffer_[65536];
    unsigned short httpPort_;
    ServerState& state_;
};

class Notifier {
public:
    Notifier(boost::asio::io_context& io, const std::string& group, unsigned short port);
    // Sends one datagram; false with a message when the system refuses it.
    bool Send(const std::string& payload, std::string& error);

private:
    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint target_;
};

// The notification XML for a serial and the values that are set.
std::string NotificationXml(const std::string& serial, const std::string* updatedMediaNo,
                            const std::string* currentBankNo);

}  // namespace mediaserver
