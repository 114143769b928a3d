// Monitoring: the lock across a close, the lock at process exit, and the
// polls of the stop and the update.
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "e2e/monitoring_support.h"
#include "support/child_process.h"

namespace {

using e2e::CallAsync;
using e2e::Finished;

// Monitors printer args[0] until the parent's word, then ends the process
// (running the library's static destructors).
ORL_TEST_CHILD(MonitorThenExit) {
    const int handle = ORL_Open(args.at(0).c_str(), kOpenTypeSerial);
    if (handle <= 0) return 1;
    if (ORL_StartMonitoring(handle) != kPrnNoError) return 2;
    parent.Send('s');
    parent.Receive();
    return 0;
}

// A process that ends while it monitors takes the name with it.
TEST(MonitoringRawSemaphore, ExitTakesTheSemaphoreWithIt) {
    e2e::MonitoringServer server;
    orltest::ChildProcess child("MonitorThenExit", {server.Serial()});
    ASSERT_EQ(child.Receive(), 's');
    EXPECT_TRUE(server.SemaphoreExists());
    child.Send('q');
    EXPECT_EQ(child.Join(), 0);
    EXPECT_FALSE(server.SemaphoreExists());
}

// Closing does not stop monitoring: the closed printer refuses the calls
// without asking the server, and the lock stays until the printer is opened
// again and monitoring is stopped.
TEST(MonitoringEdge, ClosedPrinterKeepsItsLockAndRefusesTheCalls) {
    e2e::MonitoringServer server;
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    ASSERT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    ASSERT_EQ(ORL_Close(handle), kPrnNoError);
    server.Server().ClearLog();
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_Update(handle), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnErrorHandleNotFound);
    EXPECT_EQ(server.AttributeRequests(), 0);
    EXPECT_TRUE(server.SemaphoreExists());

    ASSERT_EQ(server.Open(), handle);
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnErrorAlreadyExists);
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnNoError);
    EXPECT_FALSE(server.SemaphoreExists());
}

// The stop polls every 500 ms while the bit 0x10 stays set and ends at the
// first reply without it; it never waits for the bit to be set.
TEST(MonitoringEdge, StopPollsEvery500msUntilTheBitIsClear) {
    e2e::MonitoringServer server;
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    ASSERT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    server.Server().ClearLog();
    server.ScriptAttributes(200, "48", 4);  // the gate and three polls
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnNoError);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(server.AttributeRequests(), 5);
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2900));  // not a longer period
    for (const orltest::LoggedRequest& r : server.Server().RequestLog())
        EXPECT_EQ(r.head.substr(0, r.head.find("\r\n")), "GET " + server.AttributesPath() + " HTTP/1.1");

    // Clear at the first poll: two requests and no pause.
    ASSERT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    server.Server().ClearLog();
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnNoError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_EQ(server.AttributeRequests(), 2);
}

// A poll of the update that reaches no server ends it with -11, not -7, and
// without a drain: the printer stays monitored.
TEST(MonitoringPollConcurrency, UpdatePollThatReachesNoServerGivesRequestFailed) {
    e2e::MonitoringServer server;
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    ASSERT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    server.Server().ClearLog();
    server.ScriptAttributes(200, "32", 2);  // the gate and a first poll without the bit
    std::future<int> update = CallAsync(ORL_Update, handle);
    ASSERT_TRUE(server.WaitForAttributeRequests(2));
    server.StopServer();  // during the 2000 ms pause
    EXPECT_EQ(update.get(), kPrnErrorRequestFailed);
    EXPECT_TRUE(server.SemaphoreExists());
}

}  // namespace
