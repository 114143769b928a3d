#include "udp_endpoints.h"

#include "text_bytes.h"

#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <memory>

namespace mediaserver {

namespace asio = boost::asio;
using boost::system::error_code;

DiscoveryResponder::DiscoveryResponder(asio::io_context& io, const std::string& group, unsigned short port,
                                       unsigned short httpPort, ServerState& state)
    : io_(io), socket_(io), httpPort_(httpPort), state_(state) {
    socket_.open(asio::ip::udp::v4());
    socket_.set_option(asio::ip::udp::socket::reuse_address(true));
    socket_.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), port));
    // Joined on loopback only, so that no membership report goes out on a
    // real network.
    socket_.set_option(
        asio::ip::multicast::join_group(asio::ip::make_address_v4(group), asio::ip::address_v4::loopback()));
    Receive();
}

void DiscoveryResponder::Receive() {
    socket_.async_receive_from(asio::buffer(buffer_), sender_, [this](const error_code& ec, std::size_t n) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
            LoggedDatagram d;
            d.peer = sender_.address().to_string() + ":" + std::to_string(sender_.port());
            d.data.assign(buffer_, n);
            state_.Record(d);
            const DiscoveryScript& script = state_.discovery;
            if (script.mode != DiscoveryScript::kNone) {
                Answer(sender_, script.mode == DiscoveryScript::kRaw ? script.raw : ReplyText());
            }
        }
        Receive();
    });
}

std::string DiscoveryResponder::ReplyText() const {
    const DiscoveryScript& script = state_.discovery;
    std::string text = "{";
    if (!script.omitVersion) text += "\"XQD\":\"" + JsonEscape(script.version) + "\",";
    text += "\"Port\":" + std::to_string(script.port ? *script.port : static_cast<long long>(httpPort_)) + "}";
    return text;
}

void DiscoveryResponder::Answer(const asio::ip::udp::endpoint& to, const std::string& bytes) {
    auto payload = std::make_shared<std::string>(bytes);
    auto send = [this, to, payload]() {
        error_code ec;
        socket_.send_to(asio::buffer(*payload), to, 0, ec);  // a lost reply is the client's time-out
    };
    int delayMs = state_.discovery.delayMs;
    if (delayMs <= 0) {
        send();
        return;
    }
    auto timer = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(delayMs));
    timer->async_wait([timer, send](const error_code& ec) {
        if (!ec) send();
    });
}

Notifier::Notifier(asio::io_context& io, const std::string& group, unsigned short port)
    : socket_(io), target_(asio::ip::make_address_v4(group), port) {
    socket_.open(asio::ip::udp::v4());
    // Delivered on this machine only: sent on loopback, looped back, and a
    // time-to-live of 0 keeps the datagram off every network.
    error_code ec;
    socket_.set_option(asio::ip::multicast::outbound_interface(asio::ip::address_v4::loopback()), ec);
    socket_.set_option(asio::ip::multicast::enable_loopback(true));
    socket_.set_option(asio::ip::multicast::hops(0));
}

bool Notifier::Send(const std::string& payload, std::string& error) {
    error_code ec;
    socket_.send_to(asio::buffer(payload), target_, 0, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

std::string NotificationXml(const std::string& serial, const std::string* updatedMediaNo,
                            const std::string* currentBankNo) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><serial>" + XmlEscape(serial) + "</serial>";
    if (updatedMediaNo) xml += "<updatedMediaNo>" + XmlEscape(*updatedMediaNo) + "</updatedMediaNo>";
    if (currentBankNo) xml += "<currentBankNo>" + XmlEscape(*currentBankNo) + "</currentBankNo>";
    xml += "</data>";
    return xml;
}

}  // namespace mediaserver
