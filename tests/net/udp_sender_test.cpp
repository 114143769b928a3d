#include "net/udp_sender.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/optional.hpp>

#include "net/udp_constants.h"
#include "udp_test_sockets.h"

namespace {

using udptest::UdpSocket;

// Stands in for the server's discovery side: joined to the discovery group on
// its port, it records every request and answers each with `reply` (when set)
// from a socket bound to 127.0.0.5, so that the sender's address is telling.
class FakeDiscoveryServer {
public:
    explicit FakeDiscoveryServer(boost::optional<std::string> reply) : reply_(std::move(reply)) {
        listen_.ReuseAddress();
        if (!listen_.Bind("0.0.0.0", kDiscoveryPort) || !answer_.Bind("127.0.0.5", 0)) {
            throw std::runtime_error("bind");
        }
        listen_.Join(kDiscoveryGroup);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeDiscoveryServer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            std::string request;
            sockaddr_in from{};
            if (!listen_.Receive(request, &from)) {
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            if (reply_) {
                answer_.SendTo(*reply_, from);
            }
        }
    }

    boost::optional<std::string> reply_;
    UdpSocket listen_;
    UdpSocket answer_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

const std::string kRequest = "{\"XQD\":\"1.1.0\"}";

std::string ErrorText(boost::asio::error::basic_errors e) {
    return boost::system::error_code(e, boost::system::system_category()).message();
}

struct ReplyCase {
    const char* name;
    std::string datagram;
    std::size_t result;
    std::string text;     // what reaches `reply`
    const char* address;  // serverAddress afterwards
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class DiscoveryReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DiscoveryReply, ResultTextAndSender) {
    const ReplyCase& c = GetParam();
    FakeDiscoveryServer server(c.datagram);
    UDPSender sender;
    const int fdsBefore = udptest::CountFds();
    std::ostringstream reply;
    std::string serverAddress = "unchanged";
    EXPECT_EQ(c.result, sender.Send(kRequest, reply, serverAddress));
    EXPECT_EQ(c.text, reply.str());
    EXPECT_EQ(c.address, serverAddress);
    EXPECT_EQ(fdsBefore, udptest::CountFds()) << "socket left open";

    // The request went out once, exactly as given.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(std::vector<std::string>{kRequest}, server.Requests());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DiscoveryReply,
    ::testing::Values(ReplyCase{"Empty", "", 0, "", "127.0.0.5"},
                      ReplyCase{"NulAtThirdByte", std::string("ab\0{\"Port\":1}", 13), 13, "ab", "127.0.0.5"},
                      ReplyCase{"Json", "{\"Port\":8080}", 13, "{\"Port\":8080}", "127.0.0.5"},
                      ReplyCase{"Exactly1024", std::string(1024, 'x'), 1024, std::string(1024, 'x'), "127.0.0.5"},
                      ReplyCase{"Oversized1025", std::string(1025, 'x'), 0, ErrorText(boost::asio::error::message_size),
                                "unchanged"},
                      ReplyCase{"Oversized1500", std::string(1500, 'x'), 0, ErrorText(boost::asio::error::message_size),
                                "unchanged"}),
    [](const ::testing::TestParamInfo<ReplyCase>& p) { return std::string(p.param.name); });

// A request too long for one datagram fails at the send: the system's text
// for it, nothing received, the socket closed, and no wait for a reply.
TEST(DiscoverySendFailure, WritesTheErrorTextAndReturnsAtOnce) {
    FakeDiscoveryServer server(std::string("{\"Port\":1}"));
    UDPSender sender;
    const int fdsBefore = udptest::CountFds();
    std::ostringstream reply;
    std::string serverAddress = "unchanged";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0u, sender.Send(std::string(70000, 'x'), reply, serverAddress));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(ErrorText(boost::asio::error::message_size), reply.str());
    EXPECT_EQ("unchanged", serverAddress);
    EXPECT_EQ(fdsBefore, udptest::CountFds()) << "socket left open";
    EXPECT_TRUE(server.Requests().empty());
}

// The one deliberate 15 s case: nobody answers.
TEST(DiscoveryNoReply, GivesUpAfterTimeoutHavingSentOnce) {
    FakeDiscoveryServer server(boost::none);
    UDPSender sender;
    const int fdsBefore = udptest::CountFds();
    std::ostringstream reply;
    std::string serverAddress = "unchanged";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0u, sender.Send(kRequest, reply, serverAddress));
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_GE(waited, std::chrono::seconds(kDiscoveryTimeoutSeconds));
    EXPECT_EQ(ErrorText(boost::asio::error::operation_aborted), reply.str());
    EXPECT_EQ("unchanged", serverAddress);
    EXPECT_EQ(fdsBefore, udptest::CountFds()) << "socket left open";
    EXPECT_EQ(std::vector<std::string>{kRequest}, server.Requests());
}

}  // namespace
