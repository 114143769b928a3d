// Monitoring against holders that use the POSIX name of the lock semaphore
// directly ("/Global\\VornAPILock_<serial>", sem_open and sem_wait in another
// process).  Linux only: the POSIX name is how the Linux build stands in for
// the Win32 semaphore, which the Windows tests hold through its own calls.
#include <fcntl.h>
#include <semaphore.h>

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "e2e/monitoring_support.h"
#include "support/child_process.h"

namespace {

using e2e::CallAsync;
using e2e::Finished;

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

char Ask(orltest::ChildProcess& child, char command) {
    child.Send(command);
    return child.Receive();
}

// A slot taken with sem_wait holds up the update's drain and the stop's.
TEST(MonitoringRawSemaphoreConcurrency, SlotTakenThroughThePosixNameHoldsUpdateAndStop) {
    e2e::MonitoringServer server;
    const std::string name = server.SemaphoreName();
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
    const std::string name = server.SemaphoreName();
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

}  // namespace
