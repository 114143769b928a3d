/*
 * Checks that at most one lock per printer serial can be created, that draining and destruction
 * wait for slots held elsewhere, and that an update drains only after the printer's server reports
 * the lock bit. Each fixture case builds PrinterLock objects, reads their status and compares the
 * semaphore's slot count as seen from outside the library. Contention comes from child processes
 * stepped by one-byte messages, so a case waits for the child's answer before it relies on the
 * child's state. Server answers are queued in a scripted TCP server before the update that reads
 * them.
 */
#include "printer/printer_lock.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ORL_MDL.h"
#include "platform/named_semaphore.h"
#include "printer/printer_lock_checker.h"
#include "support/child_process.h"
#include "support/lock_semaphore.h"
#include "support/scripted_tcp_server.h"

namespace {

using orltest::Script;
using orltest::ScriptedTcpServer;

// Holds the lock of printer args[0] until the parent's word.
ORL_TEST_CHILD(HoldPrinterLock) {
    // The lock lives until this function returns. A killed child never reaches its destructor,
    // which is the situation the holder-dies case needs.
    PrinterLock lock(args.at(0));
    if (lock.Status() != kPrnNoError) return 1;
    parent.Send('c');
    parent.Receive();
    return 0;
}

// Opens the lock semaphore of printer args[0] and, twice, takes a slot and
// gives it back at the parent's word.
ORL_TEST_CHILD(TakeLockSlotTwice) {
    // Opening takes no slot, but the open handle alone keeps the semaphore in existence. The drain
    // and destruction case counts on both facts.
    platform::NamedSemaphore* s = nullptr;
    if (platform::OpenNamedSemaphore("Global\\VornAPILock_" + args.at(0), &s) != platform::SemaphoreResult::kOk)
        return 1;
    for (int round = 0; round < 2; ++round) {
        parent.Receive();  // take a slot
        if (platform::WaitNamedSemaphore(s) != platform::SemaphoreResult::kOk) return 2;
        parent.Send('h');
        parent.Receive();  // give it back
        if (platform::ReleaseNamedSemaphore(s, 1) != platform::SemaphoreResult::kOk) return 3;
        parent.Send('r');
    }
    // This third wait keeps the handle open after the second release, so that the parent can still
    // count the slots once its own lock is gone.
    parent.Receive();
    platform::CloseNamedSemaphore(s);
    return 0;
}

// The length is computed from the body, so a client can tell where the reply ends: "16" is sent
// with Content-Length: 2.
std::string Reply(const std::string& body, const std::string& status = "200 OK") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A serial of its own per test process, so that cases running side by side
// (and other builds' runs) never share a lock name.
class PrinterLockTest : public ::testing::Test {
protected:
    // Process 4321 uses the serial "T4321X".
    PrinterLockTest() : serial_("T" + std::to_string(orltest::CurrentPid()) + "X") {}
    ~PrinterLockTest() override { orltest::RemoveLockSemaphoreLeftovers(serial_); }

    // The semaphore's free slots; -1 when there is none.
    static int Count(const std::string& serial) { return orltest::LockSemaphoreCount(serial); }

    const std::string serial_;
};

using PrinterLockConcurrency = PrinterLockTest;

TEST(LockName, IsThePrefixAndTheSerial) {
    // "Global" has 6 characters, the backslash 1 and "VornAPILock_" 12, which makes 19.
    EXPECT_EQ(19u, kLockNamePrefix.size());
    EXPECT_EQ(L"Global\\VornAPILock_X3AB004512", printer::LockName("X3AB004512"));
    EXPECT_EQ(L"Global\\VornAPILock_", printer::LockName(""));
    // A byte outside ASCII becomes "?" in the name. The bytes are written as separate hex escapes
    // because a plain B after \xFF would be read as another hex digit.
    EXPECT_EQ(L"Global\\VornAPILock_A?B", printer::LockName("\x41\xFF\x42"));
}

// White space before the digits is skipped and text after them is ignored, but a sign is refused.
// 4294967295 is the largest 32-bit value, so 4294967296 has to fail instead of wrapping to 0.
TEST(ParseAttributeWord, LeadingDigitsAfterWhiteSpace) {
    struct Case {
        const char* body;
        bool ok;
        unsigned int word;
    } cases[] = {
        {"48", true, 48},
        {" \t\r\n16\r\n", true, 16},
        {"16abc", true, 16},
        {"0", true, 0},
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 7},
        {"", false, 7},
        {"abc", false, 7},
        {"-16", false, 7},
        {"+16", false, 7},
        {"  ", false, 7},
    };
    for (const Case& c : cases) {
        // The preset 7 shows that a failed parse leaves the caller's word untouched.
        unsigned int word = 7;
        EXPECT_EQ(c.ok, printer::ParseAttributeWord(c.body, word)) << c.body;
        EXPECT_EQ(c.word, word) << c.body;
    }
}

TEST_F(PrinterLockTest, CreatesTheSemaphoreUnderItsPosixNameAndRemovesItWithItself) {
    // The lock gets the raw byte 0xFF while the counts below ask for "A?B_", so they match only if
    // the name was mapped.
    const std::string serial = "\x41\xFF\x42_" + std::to_string(orltest::CurrentPid());
    {
        PrinterLock lock(serial);
        EXPECT_EQ(kPrnNoError, lock.Status());
        EXPECT_EQ(kLockSlotCount, Count("A?B_" + std::to_string(orltest::CurrentPid())));
        EXPECT_TRUE(PrinterLockChecker(serial).IsLocked());
    }
    EXPECT_EQ(-1, Count("A?B_" + std::to_string(orltest::CurrentPid())));
    EXPECT_FALSE(PrinterLockChecker(serial).IsLocked());
}

TEST_F(PrinterLockTest, SecondLockInThisProcessFailsAndLeavesTheFirstAlone) {
    std::unique_ptr<PrinterLock> first(new PrinterLock(serial_));
    ASSERT_EQ(kPrnNoError, first->Status());
    {
        // The inner block destroys the failed lock before the count, so its destructor is also
        // shown to leave the first lock's slots alone.
        PrinterLock second(serial_);
        EXPECT_EQ(kPrnErrorAlreadyExists, second.Status());
    }
    EXPECT_EQ(kLockSlotCount, Count(serial_));
    EXPECT_TRUE(PrinterLockChecker(serial_).IsLocked());
    first.reset();
    EXPECT_EQ(-1, Count(serial_));
}

TEST_F(PrinterLockTest, LockOfAnotherProcessMakesCreationFailUntilItsHolderDies) {
    orltest::ChildProcess child("HoldPrinterLock", {serial_});
    // The child sends its byte only after it holds the lock. Without this wait the checks below
    // could run too early.
    ASSERT_EQ('c', child.Receive());
    EXPECT_TRUE(PrinterLockChecker(serial_).IsLocked());
    {
        PrinterLock lock(serial_);
        EXPECT_EQ(kPrnErrorAlreadyExists, lock.Status());
    }
    EXPECT_EQ(kLockSlotCount, Count(serial_));

    child.Kill();
    // The kill skips the child's own cleanup, so the dead holder must be noticed by others. Join
    // comes first because the checks need the process to have really ended.
    EXPECT_EQ(orltest::kKilledExitStatus, child.Join());
    EXPECT_FALSE(PrinterLockChecker(serial_).IsLocked());
    PrinterLock lock(serial_);
    EXPECT_EQ(kPrnNoError, lock.Status());
}

TEST_F(PrinterLockTest, DrainWithNoOtherHolderReturnsAndLeavesFourSlots) {
    PrinterLock lock(serial_);
    ASSERT_EQ(kPrnNoError, lock.Status());
    lock.Drain();
    EXPECT_EQ(kPrnNoError, lock.Status());
    EXPECT_EQ(kLockSlotCount, Count(serial_));
}

TEST_F(PrinterLockTest, DrainWithoutASemaphoreFails) {
    PrinterLock first(serial_);
    PrinterLock second(serial_);
    ASSERT_EQ(kPrnErrorAlreadyExists, second.Status());
    // Unlike Update, which keeps the old status when there is no semaphore, Drain replaces it with
    // an error of its own.
    second.Drain();
    EXPECT_EQ(kPrnErrorUnexpected, second.Status());
    EXPECT_EQ(kLockSlotCount, Count(serial_));
}

// Another process holds one slot; the drain and the destruction each return
// only once it is given back.
TEST_F(PrinterLockConcurrency, DrainAndDestructionWaitForASlotHeldElsewhere) {
    std::unique_ptr<PrinterLock> lock(new PrinterLock(serial_));
    ASSERT_EQ(kPrnNoError, lock->Status());
    orltest::ChildProcess holder("TakeLockSlotTwice", {serial_});

    // The child looks only for the arrival of a byte, not its value. Its "h" proves that the slot
    // is taken before the drain starts; otherwise the drain could finish at once.
    holder.Send('t');
    ASSERT_EQ('h', holder.Receive());
    std::future<int> drained = std::async(std::launch::async, [&lock] {
        lock->Drain();
        return lock->Status();
    });
    // A timeout here means that the drain is still blocked after 200 ms. One that ignored the held
    // slot would normally be ready by then.
    EXPECT_EQ(std::future_status::timeout, drained.wait_for(std::chrono::milliseconds(200)));
    holder.Send('g');
    ASSERT_EQ('r', holder.Receive());
    EXPECT_EQ(kPrnNoError, drained.get());
    EXPECT_EQ(kLockSlotCount, Count(serial_));

    holder.Send('t');
    ASSERT_EQ('h', holder.Receive());
    // The reset runs on another thread because the destructor blocks; this thread must stay free
    // to tell the holder to release.
    std::future<void> destroyed = std::async(std::launch::async, [&lock] { lock.reset(); });
    EXPECT_EQ(std::future_status::timeout, destroyed.wait_for(std::chrono::milliseconds(200)));
    holder.Send('g');
    ASSERT_EQ('r', holder.Receive());
    destroyed.get();
    EXPECT_EQ(kLockSlotCount, Count(serial_));  // the holder still has it open
    holder.Send('g');
    EXPECT_EQ(0, holder.Join());
    EXPECT_EQ(-1, Count(serial_));
}

TEST_F(PrinterLockTest, UpdateDrainsAtOnceWhenTheServerReportsTheLock) {
    ScriptedTcpServer server;
    server.Add(Script().Send(Reply("16")));
    PrinterLock lock(serial_);
    ASSERT_EQ(kPrnNoError, lock.Status());
    lock.Update(serial_, "127.0.0.1", server.Port());
    EXPECT_EQ(kPrnNoError, lock.Status());
    // A find result of 0 means that the request begins with exactly this line.
    EXPECT_EQ(0u, server.Request().find("GET /api/v1/printers/" + serial_ + "/attributes HTTP/1.1\r\n"));
    EXPECT_EQ(1u, server.Accepted());
    EXPECT_EQ(kLockSlotCount, Count(serial_));
}

TEST_F(PrinterLockTest, UpdatePollsAgainAfterTheIntervalUntilTheBitIsSet) {
    ScriptedTcpServer server;
    // 32 lacks the bit worth 16, while 48 is 32 + 16 and has it, so the first reply leads to
    // another poll and the second to the drain.
    server.Add(Script().Send(Reply("32"))).Add(Script().Send(Reply("48")));
    PrinterLock lock(serial_);
    const auto start = std::chrono::steady_clock::now();
    lock.Update(serial_, "127.0.0.1", server.Port());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(kPrnNoError, lock.Status());
    EXPECT_EQ(2u, server.Accepted());
    // Only a lower bound is checked, so a slow machine cannot fail the case.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
}

TEST_F(PrinterLockTest, UpdateFailsWithoutDrainWhenTheRequestFails) {
    ScriptedTcpServer server;
    server.Add(Script().Send(Reply("not found", "404 Not Found")));
    PrinterLock lock(serial_);
    lock.Update(serial_, "127.0.0.1", server.Port());
    EXPECT_EQ(kPrnErrorRequestFailed, lock.Status());
    EXPECT_EQ(1u, server.Accepted());

    // The port is read while the server still runs, so that the second update goes to a port where
    // nothing listens any more.
    const unsigned short closedPort = server.Port();
    server.Stop();
    lock.Update(serial_, "127.0.0.1", closedPort);
    EXPECT_EQ(kPrnErrorRequestFailed, lock.Status());
}

TEST_F(PrinterLockTest, UpdateKeepsTheStatusWhenNoSemaphoreExists) {
    ScriptedTcpServer server;
    PrinterLock first(serial_);
    PrinterLock second(serial_);
    ASSERT_EQ(kPrnErrorAlreadyExists, second.Status());
    // The changed serial names a semaphore that nobody created. Update gives up before it contacts
    // the server, hence no accepted connection.
    second.Update(serial_ + "-none", "127.0.0.1", server.Port());
    EXPECT_EQ(kPrnErrorAlreadyExists, second.Status());
    EXPECT_EQ(0u, server.Accepted());
}

}  // namespace
