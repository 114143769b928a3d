#include "net/udp_receiver.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ORL_MDL.h"
#include "net/udp_constants.h"
#include "udp_test_sockets.h"

namespace {

using udptest::UdpSocket;
using udptest::WaitFor;

struct Delivery {
    std::string address;
    unsigned short port;
    std::string bytes;  // the whole vector passed on, added NUL included
};

// Collects what the listener passes on; optionally holds each call at a gate.
class Collector {
public:
    UDPReceiver::Callback Callback() {
        return [this](const boost::asio::ip::udp::endpoint& from, const std::vector<char>& d) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++entered_;
            cv_.notify_all();
            cv_.wait(lock, [this] { return gateOpen_; });
            got_.push_back({from.address().to_string(), from.port(), std::string(d.begin(), d.end())});
            cv_.notify_all();
        };
    }
    void CloseGate() {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = false;
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = true;
        cv_.notify_all();
    }
    bool WaitEntered(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return entered_ >= n; });
    }
    bool WaitDelivered(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return got_.size() >= n; });
    }
    std::vector<Delivery> Got() {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }
    std::vector<std::string> Payloads() {
        std::vector<std::string> out;
        for (const Delivery& d : Got()) {
            out.push_back(d.bytes);
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool gateOpen_ = true;
    int entered_ = 0;
    std::vector<Delivery> got_;
};

// Sends notification datagrams to the group from 127.0.0.9.
class Notifier {
public:
    Notifier() {
        if (!socket_.Bind("127.0.0.9", 0)) {
            throw std::runtime_error("bind");
        }
    }
    void Send(const std::string& bytes) { socket_.SendTo(bytes, kNotificationGroup, kNotificationPort); }
    unsigned short Port() const { return socket_.LocalPort(); }

private:
    UdpSocket socket_;
};

std::string WithNul(const std::string& s) { return s + std::string(1, '\0'); }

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
        EXPECT_EQ("127.0.0.9", d.address);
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

TEST(ListenerUsers, TwoStartsShareOneSocketAndThreads) {
    Collector collector;
    Notifier notifier;
    UDPReceiver receiver;
    receiver.SetCallback(collector.Callback());
    const int threads = udptest::SettledThreadCount();
    const int fds = udptest::CountFds();

    ASSERT_EQ(kPrnNoError, receiver.Start());
    const int fdsRunning = udptest::CountFds();
    EXPECT_GT(fdsRunning, fds);
    EXPECT_EQ(threads + 2, udptest::CountThreads());  // I/O thread and worker

    ASSERT_EQ(kPrnNoError, receiver.Start());
    EXPECT_EQ(fdsRunning, udptest::CountFds());
    EXPECT_EQ(threads + 2, udptest::CountThreads());

    // The first stop only counts off: the listener still delivers.
    EXPECT_EQ(kPrnNoError, receiver.Stop());
    notifier.Send("still");
    ASSERT_TRUE(collector.WaitDelivered(1));
    EXPECT_EQ(fdsRunning, udptest::CountFds());

    // The second stops both threads and closes the socket.
    EXPECT_EQ(kPrnNoError, receiver.Stop());
    EXPECT_EQ(fds, udptest::CountFds());
    EXPECT_TRUE(WaitFor([&] { return udptest::CountThreads() == threads; }));

    // A stop at count 0 changes nothing, and the next start works.
    EXPECT_EQ(kPrnNoError, receiver.Stop());
    ASSERT_EQ(kPrnNoError, receiver.Start());
    notifier.Send("again");
    ASSERT_TRUE(collector.WaitDelivered(2));
    EXPECT_EQ(WithNul("again"), collector.Payloads().back());
    EXPECT_EQ(kPrnNoError, receiver.Stop());
    EXPECT_EQ(fds, udptest::CountFds());
}

TEST(ListenerUsers, FailedStartLeavesNothingAndNextStartWorks) {
    Collector collector;
    Notifier notifier;
    UDPReceiver receiver;
    receiver.SetCallback(collector.Callback());
    const int threads = udptest::SettledThreadCount();

    // A socket bound to the port without address reuse makes the port unusable.
    auto blocker = std::make_unique<UdpSocket>();
    ASSERT_TRUE(blocker->Bind("0.0.0.0", kNotificationPort));
    const int fds = udptest::CountFds();
    EXPECT_EQ(kPrnErrorUnexpected, receiver.Start());
    EXPECT_EQ(fds, udptest::CountFds());
    EXPECT_EQ(threads, udptest::CountThreads());

    // The count stayed at 0: this stop does nothing ...
    EXPECT_EQ(kPrnNoError, receiver.Stop());
    blocker.reset();

    // ... and the next start sets everything up; one stop ends it again.
    ASSERT_EQ(kPrnNoError, receiver.Start());
    notifier.Send("ok");
    ASSERT_TRUE(collector.WaitDelivered(1));
    EXPECT_EQ(kPrnNoError, receiver.Stop());
    EXPECT_EQ(fds - 1, udptest::CountFds());
}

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

// The worker's callback waits for the printer table, which an open holds
// while it starts the listener; meanwhile the last stop waits for that
// worker.  The start must not wait for the stop: it gets a socket and threads
// of its own, and once the table is free everything completes.  (The table
// is a gate here, so that a start that does wait fails the test instead of
// hanging it.)
TEST(ListenerConcurrency, StartDuringWaitingStopCompletes) {
    std::mutex m;
    std::condition_variable cv;
    bool tableFree = true;
    std::vector<std::string> got;
    std::atomic<int> entered{0};
    UDPReceiver receiver;
    receiver.callback_ = [&](const boost::asio::ip::udp::endpoint&, const std::vector<char>& d) {
        ++entered;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return tableFree; });
        got.emplace_back(d.data());
    };
    auto setTable = [&](bool free) {
        std::lock_guard<std::mutex> lock(m);
        tableFree = free;
        cv.notify_all();
    };
    Notifier notifier;
    const int fdsIdle = udptest::CountFds();
    ASSERT_EQ(kPrnNoError, receiver.Start());
    const int threads = udptest::CountThreads();
    const int fds = udptest::CountFds();

    setTable(false);  // an open takes the table
    notifier.Send("first");
    ASSERT_TRUE(WaitFor([&] { return entered == 1; }));

    std::atomic<bool> stopped{false};
    std::thread closer([&] {
        receiver.Stop();
        stopped = true;
    });
    // The stop is past its count change once its I/O thread is gone; it now
    // waits for the worker (the closer thread itself is counted).
    ASSERT_TRUE(WaitFor([&] { return udptest::CountThreads() == threads; }));
    ASSERT_FALSE(stopped);

    // The open, still holding the table, starts the listener.
    std::atomic<bool> started{false};
    std::atomic<int> startResult{1};
    std::thread opener([&] {
        startResult = receiver.Start();
        started = true;
    });
    EXPECT_TRUE(WaitFor([&] { return started.load(); })) << "start waited for the stop";
    EXPECT_EQ(kPrnNoError, startResult);
    EXPECT_GT(udptest::CountFds(), fds) << "the start got a socket of its own";
    EXPECT_FALSE(stopped);

    setTable(true);  // the open is done with the table
    opener.join();
    closer.join();
    EXPECT_TRUE(stopped);

    // The new listener delivers.
    notifier.Send("second");
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(m);
        return !got.empty() && got.back() == "second";
    }));
    EXPECT_EQ(kPrnNoError, receiver.Stop());
    EXPECT_EQ(fdsIdle, udptest::CountFds());
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), got);
}

}  // namespace
