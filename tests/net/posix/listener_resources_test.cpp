// Winsock's I/O service runs a thread of its own and Wine reports no handle count: the listener's threads and sockets
// are counted on Linux only.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ORL_MDL.h"
#include "net/listener_test_helpers.h"
#include "net/udp_constants.h"
#include "net/udp_receiver.h"
#include "net/udp_test_sockets.h"

namespace {

using udptest::Collector;
using udptest::Notifier;
using udptest::UdpSocket;
using udptest::WaitFor;
using udptest::WithNul;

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
