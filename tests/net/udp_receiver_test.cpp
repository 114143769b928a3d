#include "net/udp_receiver.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/ip/address.hpp>

#include "ORL_MDL.h"
#include "listener_test_helpers.h"
#include "net/udp_constants.h"
#include "udp_test_sockets.h"

namespace {

using udptest::Collector;
using udptest::Delivery;
using udptest::Notifier;
using udptest::UdpSocket;
using udptest::WaitFor;
using udptest::WithNul;

// ---- what is passed on --------------------------------------------------

struct PayloadCase {
    const char* name;
    std::string sent;
    std::vector<std::string> passedOn;  // before the "end" marker
};

void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

class ListenerPayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(ListenerPayload, PassedOnWithAddedNul) {
    const PayloadCase& c = GetParam();
    Collector collector;
    UDPReceiver& receiver = UDPReceiverSingleton::get_mutable_instance();
    receiver.SetCallback(collector.Callback());
    ASSERT_EQ(kPrnNoError, receiver.Start());

    Notifier notifier;
    notifier.Send(c.sent);
    notifier.Send("end");
    ASSERT_TRUE(collector.WaitDelivered(c.passedOn.size() + 1));
    EXPECT_EQ(kPrnNoError, receiver.Stop());

    std::vector<std::string> expected = c.passedOn;
    expected.push_back(WithNul("end"));
    EXPECT_EQ(expected, collector.Payloads());
    for (const Delivery& d : collector.Got()) {
        // The sender's exact address is checked where the system keeps it.
        EXPECT_TRUE(boost::asio::ip::make_address(d.address).is_loopback()) << d.address;
        EXPECT_EQ(notifier.Port(), d.port);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, ListenerPayload,
    ::testing::Values(
        PayloadCase{"EmptyNotPassedOn", "", {}}, PayloadCase{"OneByte", "x", {WithNul("x")}},
        PayloadCase{"NulInside", std::string("<data>\0tail", 11), {WithNul(std::string("<data>\0tail", 11))}},
        PayloadCase{"Exactly1024", std::string(1024, 'a'), {WithNul(std::string(1024, 'a'))}},
        PayloadCase{
            "Cut1500To1024", std::string(1024, 'b') + std::string(476, 'c'), {WithNul(std::string(1024, 'b'))}}),
    [](const ::testing::TestParamInfo<PayloadCase>& p) { return std::string(p.param.name); });

TEST(ListenerCallback, ExceptionDoesNotEndTheWorker) {
    std::vector<std::string> got;
    std::mutex m;
    UDPReceiver receiver;
    receiver.callback_ = [&](const boost::asio::ip::udp::endpoint&, const std::vector<char>& d) {
        std::lock_guard<std::mutex> lock(m);
        got.emplace_back(d.data());
        if (got.size() == 1) {
            throw std::runtime_error("callback failed");
        }
    };
    ASSERT_EQ(kPrnNoError, receiver.Start());
    Notifier notifier;
    notifier.Send("one");
    notifier.Send("two");
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(m);
        return got.size() == 2;
    }));
    receiver.Stop();
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), got);
}

// ---- starts and stops ---------------------------------------------------

TEST(ListenerUsers, CoexistsWithAnotherReusingSocketOnThePort) {
    UdpSocket other;
    other.ReuseAddress();
    ASSERT_TRUE(other.Bind("0.0.0.0", kNotificationPort));
    other.Join(kNotificationGroup);

    Collector collector;
    UDPReceiver receiver;
    receiver.SetCallback(collector.Callback());
    ASSERT_EQ(kPrnNoError, receiver.Start());

    Notifier notifier;
    notifier.Send("both");
    ASSERT_TRUE(collector.WaitDelivered(1));
    std::string seen;
    EXPECT_TRUE(other.Receive(seen));
    EXPECT_EQ("both", seen);
    receiver.Stop();
}

// ---- concurrency --------------------------------------------------------

TEST(ListenerConcurrency, ArrivalOrderKeptWhileCallbackIsSlow) {
    Collector collector;
    UDPReceiver receiver;
    receiver.SetCallback(collector.Callback());
    ASSERT_EQ(kPrnNoError, receiver.Start());

    Notifier notifier;
    collector.CloseGate();
    notifier.Send("0");
    ASSERT_TRUE(collector.WaitEntered(1));
    std::vector<std::string> expected{WithNul("0")};
    for (int i = 1; i < 20; ++i) {
        notifier.Send(std::to_string(i));
        expected.push_back(WithNul(std::to_string(i)));
    }
    collector.OpenGate();
    ASSERT_TRUE(collector.WaitDelivered(expected.size()));
    EXPECT_EQ(expected, collector.Payloads());
    receiver.Stop();
}

TEST(ListenerConcurrency, StopWhileCallbackRunsReturnsAfterIt) {
    Collector collector;
    UDPReceiver receiver;
    receiver.SetCallback(collector.Callback());
    ASSERT_EQ(kPrnNoError, receiver.Start());
    const int threads = udptest::CountThreads();

    Notifier notifier;
    collector.CloseGate();
    notifier.Send("held");
    ASSERT_TRUE(collector.WaitEntered(1));
    // Queued behind the held call: the worker reads the go-on flag after the
    // call returns and ends without taking it.
    notifier.Send("queued");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        receiver.Stop();
        stopped = true;
    });
    // The stop waits for the callback (its I/O thread ends meanwhile).
    EXPECT_TRUE(WaitFor([&] { return udptest::CountThreads() == threads; }));
    EXPECT_FALSE(stopped);
    notifier.Send("late");

    collector.OpenGate();
    stopper.join();
    EXPECT_EQ(std::vector<std::string>{WithNul("held")}, collector.Payloads());
    EXPECT_TRUE(WaitFor([&] { return udptest::CountThreads() == threads - 2; }));
}

}  // namespace
