#pragma once
#include <vector>

#include <boost/asio/ip/udp.hpp>
#include <boost/shared_ptr.hpp>

// One queued notification datagram: its source and its bytes followed by one
// NUL (so data->size() is the payload length plus 1).  `data` is null only in
// the empty message that a wake with an empty queue yields.
struct ReceivedMessage {
    boost::asio::ip::udp::endpoint sender;
    boost::shared_ptr<std::vector<char> > data;

    // The empty message: sender 0.0.0.0 port 0, no data.
    ReceivedMessage();
    // Copies `from` into `sender` and takes over `bytes` as `data` (pass it with std::move to leave
    // the giver's pointer null).
    ReceivedMessage(const boost::asio::ip::udp::endpoint& from, boost::shared_ptr<std::vector<char> > bytes);
};
