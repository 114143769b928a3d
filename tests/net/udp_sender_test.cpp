#include "net/udp_sender.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/optional.hpp>

#include "fake_discovery_server.h"
#include "net/udp_constants.h"
#include "udp_test_sockets.h"

namespace {

using udptest::FakeDiscoveryServer;

const std::string kRequest = "{\"XQD\":\"1.1.0\"}";

std::string ErrorText(boost::asio::error::basic_errors e) {
    return boost::system::error_code(e, boost::system::system_category()).message();
}

struct ReplyCase {
    const char* name;
    std::string datagram;
    std::size_t result;
    std::string text;  // what reaches `reply`
    bool answered;     // serverAddress set to the reply's sender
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
    if (c.answered) {
        // Which loopback address shows depends on the system (Wine reports
        // 127.0.0.1 for every loopback sender); its exact value is checked
        // where the system keeps it.
        EXPECT_TRUE(boost::asio::ip::make_address(serverAddress).is_loopback()) << serverAddress;
    } else {
        EXPECT_EQ("unchanged", serverAddress);
    }
    EXPECT_EQ(fdsBefore, udptest::CountFds()) << "socket left open";

    // The request went out once, exactly as given.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(std::vector<std::string>{kRequest}, server.Requests());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DiscoveryReply,
    ::testing::Values(
        ReplyCase{"Empty", "", 0, "", true},
        ReplyCase{"NulAtThirdByte", std::string("ab\0{\"Port\":1}", 13), 13, "ab", true},
        ReplyCase{"Json", "{\"Port\":8080}", 13, "{\"Port\":8080}", true},
        ReplyCase{"Exactly1024", std::string(1024, 'x'), 1024, std::string(1024, 'x'), true},
        ReplyCase{"Oversized1025", std::string(1025, 'x'), 0, ErrorText(boost::asio::error::message_size), false},
        ReplyCase{"Oversized1500", std::string(1500, 'x'), 0, ErrorText(boost::asio::error::message_size), false}),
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
