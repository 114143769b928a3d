// The waits of the monitoring calls: a stop or update drains the lock only
// once no other process holds a slot, an update polls until the server
// reports the lock, and a stop polls (every 500 ms) until it no longer does.
// The slots are held by the stand-in (a process of its own) through its
// control interface.

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/monitoring_support.h"

namespace {

using e2e::CallAsync;
using e2e::Finished;

// A printer of a stand-in of its own, monitored, with the request log cleared.
class MonitoredPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = server_.Open();
        ASSERT_GT(handle_, 0);
        ASSERT_EQ(ORL_StartMonitoring(handle_), kPrnNoError);
        server_.Server().ClearLog();
    }

    orltest::MediaServer& Stand() { return server_.Server(); }

    e2e::MonitoringServer server_;
    int handle_ = 0;
};
using MonitoringConcurrency = MonitoredPrinter;
using MonitoringPoll = MonitoredPrinter;
using MonitoringPollConcurrency = MonitoredPrinter;

TEST_F(MonitoringConcurrency, StopDrainsOnceTheSlotIsGivenBackThenPollsUntilTheLockIsGone) {
    Stand().OpenLock(server_.Serial());
    Stand().TakeLockSlots(server_.Serial(), 1);

    std::future<int> stop = CallAsync(ORL_StopMonitoring, handle_);
    ASSERT_TRUE(server_.WaitForAttributeRequests(1));  // the gate
    EXPECT_FALSE(Finished(stop, 300));                 // draining: a slot is held
    EXPECT_EQ(server_.AttributeRequests(), 1);

    // The slot comes back: the drain ends and the poll starts; the stand-in
    // still has the semaphore open, so it keeps reporting the lock.
    Stand().ReleaseLockSlots(server_.Serial(), 1);
    ASSERT_TRUE(server_.WaitForAttributeRequests(3));
    EXPECT_FALSE(Finished(stop));

    Stand().CloseLock(server_.Serial());
    EXPECT_EQ(stop.get(), kPrnNoError);
    EXPECT_FALSE(server_.SemaphoreExists());
}

TEST_F(MonitoringConcurrency, UpdateDrainsOnceTheSlotIsGivenBack) {
    Stand().OpenLock(server_.Serial());
    Stand().TakeLockSlots(server_.Serial(), 1);

    std::future<int> update = CallAsync(ORL_Update, handle_);
    ASSERT_TRUE(server_.WaitForAttributeRequests(2));  // the gate and the first poll
    EXPECT_FALSE(Finished(update, 300));
    EXPECT_EQ(server_.AttributeRequests(), 2);

    Stand().ReleaseLockSlots(server_.Serial(), 1);
    EXPECT_EQ(update.get(), kPrnNoError);
    Stand().CloseLock(server_.Serial());
    EXPECT_TRUE(server_.SemaphoreExists());  // still monitored
    EXPECT_EQ(ORL_StopMonitoring(handle_), kPrnNoError);
}

TEST_F(MonitoringConcurrency, UpdatePollsUntilTheServerReportsTheLock) {
    // The stand-in reports the lock at once: the gate and one poll.
    EXPECT_EQ(ORL_Update(handle_), kPrnNoError);
    EXPECT_EQ(server_.AttributeRequests(), 2);

    // Not yet seen at the gate and the first poll: one more round.
    Stand().ClearLog();
    server_.ScriptAttributes(200, "32", 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ORL_Update(handle_), kPrnNoError);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(server_.AttributeRequests(), 3);

    // A failed poll ends the update without a drain.
    server_.ScriptAttributes(404, "", 1);
    server_.ScriptAttributes(200, "32", 1);
    EXPECT_EQ(ORL_Update(handle_), kPrnErrorRequestFailed);
    EXPECT_TRUE(server_.SemaphoreExists());
}

// Another monitoring call waits for a polling one on the same printer.
TEST_F(MonitoringConcurrency, StopWaitsForAPollingUpdate) {
    server_.ScriptAttributes(200, "32", 2);
    std::future<int> update = CallAsync(ORL_Update, handle_);
    ASSERT_TRUE(server_.WaitForAttributeRequests(2));
    std::future<int> stop = CallAsync(ORL_StopMonitoring, handle_);
    ASSERT_TRUE(server_.WaitForAttributeRequests(3));  // the stop's gate
    EXPECT_FALSE(Finished(stop, 200));
    EXPECT_EQ(update.get(), kPrnNoError);
    EXPECT_EQ(stop.get(), kPrnNoError);
    EXPECT_FALSE(server_.SemaphoreExists());
}

TEST_F(MonitoringConcurrency, StopEndsWithServerNotFoundWhenTheServerGoesAwayMidPoll) {
    Stand().SetAttributes(server_.Serial(), 0x30);  // keeps reporting the lock
    std::future<int> stop = CallAsync(ORL_StopMonitoring, handle_);
    ASSERT_TRUE(server_.WaitForAttributeRequests(3));  // the gate and two polls
    EXPECT_FALSE(Finished(stop));
    EXPECT_FALSE(server_.SemaphoreExists());  // drained and closed before the poll

    server_.StopServer();
    EXPECT_EQ(stop.get(), kPrnErrorServerNotFound);
    EXPECT_EQ(ORL_StopMonitoring(handle_), kPrnErrorServerNotFound);
}

TEST_F(MonitoringConcurrency, StopEndsWithServerNotFoundWhenAPollFails) {
    server_.ScriptAttributes(404, "", 0);
    server_.ScriptAttributes(200, "48", 2);  // the gate and the first poll
    EXPECT_EQ(ORL_StopMonitoring(handle_), kPrnErrorServerNotFound);
    EXPECT_EQ(server_.AttributeRequests(), 3);
    EXPECT_FALSE(server_.SemaphoreExists());
    // The printer is no longer monitored.
    Stand().ClearOverrides();
    EXPECT_EQ(ORL_StopMonitoring(handle_), kPrnErrorHandleNotFound);
}

// A process that holds the semaphore open keeps it alive after the stop; when
// that process dies the name goes with it, so the stop ends and a later start
// succeeds.
TEST_F(MonitoringConcurrency, HolderThatDiesDoesNotBlockALaterStart) {
    std::unique_ptr<orltest::MediaServer> holder = server_.StartHolder();
    holder->OpenLock(server_.Serial());

    std::future<int> stop = CallAsync(ORL_StopMonitoring, handle_);
    ASSERT_TRUE(server_.WaitForAttributeRequests(3));
    EXPECT_FALSE(Finished(stop));
    EXPECT_TRUE(server_.SemaphoreExists());

    holder->Kill();
    EXPECT_EQ(stop.get(), kPrnNoError);
    holder.reset();
    EXPECT_EQ(ORL_StartMonitoring(handle_), kPrnNoError);
    EXPECT_EQ(ORL_StopMonitoring(handle_), kPrnNoError);
}

// The times between the requests the stand-in logged, in order.
std::vector<std::chrono::microseconds> Gaps(const std::vector<orltest::LoggedRequest>& log) {
    std::vector<std::chrono::microseconds> gaps;
    for (std::size_t i = 1; i < log.size(); ++i) gaps.push_back(log[i].received - log[i - 1].received);
    return gaps;
}

// The stop polls every 500 ms while the bit 0x10 stays set and ends at the
// first reply without it; it never waits for the bit to be set.  The period
// is read from the times the stand-in received the polls: a loaded machine
// only stretches those gaps, so the shortest one stays near 500 ms while a
// longer period (1000 ms) could never give one under 900 ms.
TEST_F(MonitoringPoll, StopPollsEvery500msUntilTheBitIsClear) {
    server_.ScriptAttributes(200, "48", 4);  // the gate and three polls
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ORL_StopMonitoring(handle_), kPrnNoError);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    const std::vector<orltest::LoggedRequest> log = server_.Server().RequestLog();
    EXPECT_EQ(server_.AttributeRequests(), 5);
    for (const orltest::LoggedRequest& r : log)
        EXPECT_EQ(r.head.substr(0, r.head.find("\r\n")), "GET " + server_.AttributesPath() + " HTTP/1.1");
    std::vector<std::chrono::microseconds> gaps = Gaps(log);
    ASSERT_EQ(gaps.size(), 4u);
    // The first gap is from the gate to the first poll: no pause.
    const std::vector<std::chrono::microseconds> pauses(gaps.begin() + 1, gaps.end());
    EXPECT_LT(*std::min_element(pauses.begin(), pauses.end()), std::chrono::milliseconds(900));  // not a longer period

    // Clear at the first poll: two requests and no pause, neither before the
    // poll nor after it.
    ASSERT_EQ(ORL_StartMonitoring(handle_), kPrnNoError);
    server_.Server().ClearLog();
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(ORL_StopMonitoring(handle_), kPrnNoError);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(server_.AttributeRequests(), 2);
    gaps = Gaps(server_.Server().RequestLog());
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_LT(gaps[0], std::chrono::milliseconds(500));
    // What the call took besides the span between the two requests: sending
    // the first and reading the last reply, but no pause.
    EXPECT_LT(elapsed - gaps[0], std::chrono::milliseconds(500));
}

// A poll of the update that reaches no server ends it with -11, not -7, and
// without a drain: the printer stays monitored.
TEST_F(MonitoringPollConcurrency, UpdatePollThatReachesNoServerGivesRequestFailed) {
    server_.ScriptAttributes(200, "32", 2);  // the gate and a first poll without the bit
    std::future<int> update = CallAsync(ORL_Update, handle_);
    ASSERT_TRUE(server_.WaitForAttributeRequests(2));
    server_.StopServer();  // during the 2000 ms pause
    EXPECT_EQ(update.get(), kPrnErrorRequestFailed);
    EXPECT_TRUE(server_.SemaphoreExists());
}

}  // namespace
