#include "net/udp_received_message.h"

#include <utility>

ReceivedMessage::ReceivedMessage() : sender(boost::asio::ip::address_v4::any(), 0), data() {}

ReceivedMessage::ReceivedMessage(const boost::asio::ip::udp::endpoint& sender,
                                 boost::shared_ptr<std::vector<char> > data)
    : sender(sender), data(std::move(data)) {}
