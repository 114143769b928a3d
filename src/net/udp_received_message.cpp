/*
 * Fills both fields in initializer lists; moving the by-value pointer hands over ownership without
 * another reference count change.
 */
#include "net/udp_received_message.h"

#include <utility>

ReceivedMessage::ReceivedMessage() : sender(boost::asio::ip::address_v4::any(), 0), data() {}

ReceivedMessage::ReceivedMessage(const boost::asio::ip::udp::endpoint& from,
                                 boost::shared_ptr<std::vector<char> > bytes)
    : sender(from), data(std::move(bytes)) {}
