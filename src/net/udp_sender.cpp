/*
 * Performs one blocking UDP request and reply by driving asynchronous operations on the calling
 * thread. Send chooses the group address; SendAndReceive opens the socket, sends the request and
 * lets Receive run the I/O service until a datagram or the time-out ends the wait. CheckDeadline
 * keeps a timer wait pending and cancels the socket's operations on expiry, so a time-out reaches
 * Receive as an ordinary completion error.
 */
#include "net/udp_sender.h"

#include <exception>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/placeholders.hpp>
#include <boost/bind/bind.hpp>

#include "net/udp_constants.h"
#include "platform/socket.h"
#include "platform/socket_options.h"

namespace {

// A plain 4-byte integer socket option.
class IntOption {
public:
    IntOption(platform::SocketOptionId id, int value) : id_(id), value_(value) {}
    // Boost.Asio's set_option reads an option through these four members; the protocol argument
    // makes no difference here.
    template <typename Protocol>
    int level(const Protocol&) const {
        return id_.level;
    }
    template <typename Protocol>
    int name(const Protocol&) const {
        return id_.name;
    }
    template <typename Protocol>
    const int* data(const Protocol&) const {
        return &value_;
    }
    template <typename Protocol>
    std::size_t size(const Protocol&) const {
        return sizeof value_;
    }

private:
    platform::SocketOptionId id_;
    int value_;
};

// The reply is received into one byte more than a reply may hold: a datagram
// that fills it was too long, whether the system reports the cut (Linux
// only with MSG_TRUNC) or reports the cut datagram as a success (Winsock
// through Boost.Asio's completion ports).
constexpr std::size_t kReceiveBufferSize = kDatagramBufferSize + 1;

}  // namespace

// io_ is declared first, so it exists before the socket and timer built on it and is destroyed
// after them.
UDPSender::UDPSender() : io_(), socket_(io_), deadline_(io_) {}

UDPSender::~UDPSender() {
    boost::system::error_code ignored;
    deadline_.cancel(ignored);
    if (socket_.is_open()) {
        socket_.close(ignored);
    }
}

std::size_t UDPSender::Send(const std::string& request, std::ostream& reply, std::string& serverAddress) {
    try {
        boost::system::error_code ec;
        // The dotted IPv4 group does not parse as IPv6, so ec is set and the IPv4 parse below
        // supplies the address.
        boost::asio::ip::address group = boost::asio::ip::make_address_v6(kDiscoveryGroup, ec);
        if (ec) {
            group = boost::asio::ip::make_address_v4(kDiscoveryGroup);
        }
        return SendAndReceive(request, reply, group, serverAddress);
    } catch (const std::exception& e) {
        try {
            reply << e.what() << "\n";
        } catch (...) {
        }
    } catch (...) {
    }
    return 0;
}

std::size_t UDPSender::SendAndReceive(const std::string& request, std::ostream& reply,
                                      const boost::asio::ip::address& group, std::string& serverAddress) {
    boost::system::error_code ignored;
    try {
        // With an infinite expiry this first CheckDeadline only arms the wait; an expiry already
        // past would make it cancel the socket's operations.
        deadline_.expires_at(boost::posix_time::pos_infin);
        CheckDeadline();

        std::vector<char> buffer(kReceiveBufferSize, 0);

        socket_.open(boost::asio::ip::udp::v4());
        platform::SetNoInherit(socket_.native_handle());

        // Failures to set these are ignored: the exchange may still work.
        socket_.set_option(IntOption(platform::kBroadcastOption, 1), ignored);
        socket_.set_option(IntOption(platform::kMulticastLoopOption, 1), ignored);
        socket_.set_option(IntOption(platform::kReuseAddressOption, 1), ignored);
        socket_.set_option(IntOption(platform::kPacketInfoOption, 1), ignored);

        boost::system::error_code ec;
        const boost::asio::ip::udp::endpoint destination(group, kDiscoveryPort);
        socket_.send_to(boost::asio::buffer(request.data(), request.size()), destination, 0, ec);
        if (ec) {
            socket_.close(ignored);
            reply << ec.message();
            return 0;
        }

        boost::asio::ip::udp::endpoint sender;
        const std::size_t received =
            Receive(boost::asio::buffer(buffer), boost::posix_time::seconds(kDiscoveryTimeoutSeconds), sender, ec);
        if (ec) {
            socket_.close(ignored);
            reply << ec.message();
            return 0;
        }

        serverAddress = sender.address().to_string();
        // The returned count can exceed the text written: for the 4 bytes "ab", NUL, "c", reply
        // gets 2 characters and 4 is returned.
        std::size_t textLength = 0;
        while (textLength < received && buffer[textLength] != '\0') {
            ++textLength;
        }
        reply.write(buffer.data(), static_cast<std::streamsize>(textLength));
        socket_.close(ignored);
        return received;
    } catch (const std::exception& e) {
        socket_.close(ignored);
        try {
            reply << e.what() << "\n";
        } catch (...) {
        }
    } catch (...) {
        socket_.close(ignored);
    }
    return 0;
}

std::size_t UDPSender::Receive(const boost::asio::mutable_buffer& buffer, boost::posix_time::time_duration timeout,
                               boost::asio::ip::udp::endpoint& sender, boost::system::error_code& ec) {
    // Moving the expiry cancels the pending wait; its handler then runs in the loop below and
    // waits again for the new time.
    deadline_.expires_from_now(timeout);

    // would_block marks the receive as unfinished, because an asynchronous operation never
    // completes with it. A timer handler leaves it in place, so the loop goes on.
    ec = boost::asio::error::would_block;
    std::size_t length = 0;

    socket_.async_receive_from(boost::asio::buffer(buffer), sender,
                               boost::bind(&UDPSender::HandleReceive, boost::asio::placeholders::error,
                                           boost::asio::placeholders::bytes_transferred, &ec, &length));

    do {
        if (io_.run_one() == 0) {
            // The service stopped or ran out of work: the receive cannot end.
            ec = boost::asio::error::operation_aborted;
            length = 0;
            break;
        }
    } while (ec == boost::asio::error::would_block);

    // A 1024-byte reply passes; a longer one fills the 1025-byte buffer and becomes message_size
    // with length 0.
    if (!ec && length > kDatagramBufferSize) {
        ec = boost::asio::error::message_size;
        length = 0;
    }
    return length;
}

// Runs on expiry and also when the wait is cancelled, so it compares the clock instead of taking
// every call as a time-out.
void UDPSender::CheckDeadline() {
    if (deadline_.expires_at() <= boost::asio::deadline_timer::traits_type::now()) {
        boost::system::error_code ignored;
        socket_.cancel(ignored);
        // Without this reset the wait armed below would complete at once, over and over.
        deadline_.expires_at(boost::posix_time::pos_infin);
    }
    deadline_.async_wait(boost::bind(&UDPSender::CheckDeadline, this));
}

// Storing the result in *outEc replaces would_block and so ends Receive's loop, including after a
// cancel, which arrives as operation_aborted.
void UDPSender::HandleReceive(const boost::system::error_code& ec, std::size_t length, boost::system::error_code* outEc,
                              std::size_t* outLength) {
    *outEc = ec;
    *outLength = length;
}
