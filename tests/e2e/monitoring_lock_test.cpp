// Monitoring creates the printer's lock semaphore, machine-wide: a second
// monitor of the same printer, in this process or another, is refused, and a
// monitor that dies or exits leaves nothing behind; the lock across a close.
// (Holders that use the Linux build's POSIX name: posix/monitoring_posix_name_test.cpp.)
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "e2e/monitoring_support.h"
#include "support/child_process.h"

namespace {

using e2e::CallAsync;
using e2e::Finished;

// Monitors printer args[0], reports whether the start worked, and waits to
// be killed.
ORL_TEST_CHILD(MonitorUntilKilled) {
    const int handle = ORL_Open(args.at(0).c_str(), kOpenTypeSerial);
    if (handle <= 0) return 1;
    const int rc = ORL_StartMonitoring(handle);
    parent.Send(rc == kPrnNoError ? 'S' : 'F');
    parent.Receive();  // until killed
    return 2;
}

TEST(MonitoringLock, StartCreatesTheSemaphoreAndStopRemovesIt) {
    e2e::MonitoringServer server;
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    EXPECT_FALSE(server.SemaphoreExists());

    ASSERT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    EXPECT_TRUE(server.SemaphoreExists());
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnErrorAlreadyExists);
    EXPECT_TRUE(server.SemaphoreExists());  // the first lock stays

    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnNoError);
    EXPECT_FALSE(server.SemaphoreExists());
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnErrorHandleNotFound);

    // Monitoring can start again after a stop.
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnNoError);
}

TEST(MonitoringLock, StopAndUpdateWithoutStartGiveHandleNotFound) {
    e2e::MonitoringServer server;
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    server.Server().ClearLog();
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_Update(handle), kPrnErrorHandleNotFound);
    EXPECT_EQ(server.AttributeRequests(), 2);  // the gates only
    EXPECT_FALSE(server.SemaphoreExists());
}

// The child monitors the printer and is killed while it does; the parent is
// refused while the child lives and can monitor once it is gone.
TEST(MonitoringLock, AnotherProcessMonitoringIsRefusedUntilItDies) {
    e2e::MonitoringServer server;
    orltest::ChildProcess child("MonitorUntilKilled", {server.Serial()});
    ASSERT_EQ(child.Receive(), 'S');
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnErrorAlreadyExists);
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnErrorHandleNotFound);
    EXPECT_TRUE(server.SemaphoreExists());

    child.Kill();
    EXPECT_EQ(child.Join(), orltest::kKilledExitStatus);
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnNoError);
    EXPECT_FALSE(server.SemaphoreExists());
}

// Closing does not stop monitoring: the closed printer refuses the calls
// without asking the server, and the lock stays until the printer is opened
// again and monitoring is stopped.
TEST(MonitoringLock, ClosedPrinterKeepsItsLockAndRefusesTheCalls) {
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

}  // namespace
