// Monitoring against holders that use the POSIX name of the lock semaphore
// directly ("/Global\VornAPILock_<serial>", sem_open and sem_wait in another
// process), the lock across a close, the lock at process exit, and the polls
// of the stop and the update.
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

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

std::string SystemName(const std::string& serial) { return "/Global\\VornAPILock_" + serial; }

// A child that works the semaphore args[0] through its POSIX name alone, one
// command byte at a time; each command answers one byte.
ORL_TEST_CHILD(RawHolder) {
    const std::string& name = args.at(0);
    sem_t* s = SEM_FAILED;
    for (;;) {
        switch (parent.Receive()) {
            case 'o':  // open the existing semaphore
                s = ::sem_open(name.c_str(), 0);
                parent.Send(s == SEM_FAILED ? 'n' : 'y');
                break;
            case 'O':  // open, creating it when missing
                s = ::sem_open(name.c_str(), O_CREAT, 0666, 4);
                parent.Send(s == SEM_FAILED ? 'n' : 'y');
                break;
            case 'x':  // create, failing when it exists
                s = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0666, 4);
                parent.Send(s == SEM_FAILED ? 'n' : 'y');
                break;
            case 'v': {  // the count, as a digit
                int value = -1;
                ::sem_getvalue(s, &value);
                parent.Send(static_cast<char>('0' + value));
                break;
            }
            case 'w':
                parent.Send(::sem_wait(s) == 0 ? 'h' : 'n');
                break;
            case 'p':
                parent.Send(::sem_post(s) == 0 ? 'r' : 'n');
                break;
            case 'c':
                ::sem_close(s);
                s = SEM_FAILED;
                parent.Send('c');
                break;
            case 'u':
                parent.Send(::sem_unlink(name.c_str()) == 0 ? 'u' : 'n');
                break;
            default:
                return 0;
        }
    }
}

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

char Ask(orltest::ChildProcess& child, char command) {
    child.Send(command);
    return child.Receive();
}

// A slot taken with sem_wait holds up the update's drain and the stop's.
TEST(MonitoringRawSemaphoreConcurrency, SlotTakenThroughThePosixNameHoldsUpdateAndStop) {
    e2e::MonitoringServer server;
    const std::string name = SystemName(server.Serial());
    orltest::ChildProcess child("RawHolder", {name});
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    ASSERT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    ASSERT_EQ(Ask(child, 'o'), 'y');
    EXPECT_EQ(Ask(child, 'v'), '4');
    ASSERT_EQ(Ask(child, 'w'), 'h');
    EXPECT_EQ(Ask(child, 'v'), '3');

    server.Server().ClearLog();
    std::future<int> update = CallAsync(ORL_Update, handle);
    ASSERT_TRUE(server.WaitForAttributeRequests(2));  // the gate and the poll that sees the lock
    EXPECT_FALSE(Finished(update, 300));
    ASSERT_EQ(Ask(child, 'p'), 'r');
    EXPECT_EQ(update.get(), kPrnNoError);
    EXPECT_EQ(Ask(child, 'v'), '4');  // every slot given back

    ASSERT_EQ(Ask(child, 'w'), 'h');
    std::future<int> stop = CallAsync(ORL_StopMonitoring, handle);
    EXPECT_FALSE(Finished(stop, 300));
    ASSERT_EQ(Ask(child, 'p'), 'r');
    EXPECT_EQ(stop.get(), kPrnNoError);
    ASSERT_EQ(Ask(child, 'c'), 'c');
    EXPECT_FALSE(server.SemaphoreExists());
    child.Send('q');
    EXPECT_EQ(child.Join(), 0);
}

// A semaphore made through the POSIX name by another program refuses the
// start until it is removed; a program that opens the name with O_CREAT while
// the library monitors gets the library's semaphore.
TEST(MonitoringRawSemaphore, SemaphoreMadeThroughThePosixName) {
    e2e::MonitoringServer server;
    const std::string name = SystemName(server.Serial());
    orltest::ChildProcess child("RawHolder", {name});
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    ASSERT_EQ(Ask(child, 'x'), 'y');
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnErrorAlreadyExists);
    EXPECT_EQ(Ask(child, 'v'), '4');  // untouched
    EXPECT_EQ(ORL_Update(handle), kPrnErrorHandleNotFound);
    ASSERT_EQ(Ask(child, 'c'), 'c');
    ASSERT_EQ(Ask(child, 'u'), 'u');

    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    ASSERT_EQ(Ask(child, 'O'), 'y');
    EXPECT_EQ(Ask(child, 'v'), '4');
    ASSERT_EQ(Ask(child, 'c'), 'c');
    EXPECT_EQ(ORL_Update(handle), kPrnNoError);
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnNoError);
    EXPECT_FALSE(server.SemaphoreExists());
    child.Send('q');
    EXPECT_EQ(child.Join(), 0);
}

// A process that ends while it monitors takes the name with it.
TEST(MonitoringRawSemaphore, ExitTakesTheSemaphoreWithIt) {
    e2e::MonitoringServer server;
    const std::string name = SystemName(server.Serial());
    orltest::ChildProcess child("MonitorThenExit", {server.Serial()});
    ASSERT_EQ(child.Receive(), 's');
    sem_t* s = ::sem_open(name.c_str(), 0);
    ASSERT_NE(s, SEM_FAILED);
    ::sem_close(s);
    child.Send('q');
    EXPECT_EQ(child.Join(), 0);
    s = ::sem_open(name.c_str(), 0);
    EXPECT_EQ(s, SEM_FAILED);
    if (s != SEM_FAILED) ::sem_close(s);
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
