// The Win32 named semaphore, with a second process of the test program where
// the behaviour is about other processes.
#include "platform/named_semaphore.h"

#include <windows.h>

#include <aclapi.h>

#include <string>

#include <gtest/gtest.h>

#include "support/child_process.h"

using platform::CloseNamedSemaphore;
using platform::CreateNamedSemaphore;
using platform::NamedSemaphore;
using platform::NamedSemaphoreExists;
using platform::OpenNamedSemaphore;
using platform::ReleaseNamedSemaphore;
using platform::SemaphoreResult;
using platform::WaitNamedSemaphore;

namespace {

// Opens the semaphore args[0]: 0 when it could, 1 when there was none.
ORL_TEST_CHILD(OpenSemaphoreChild) {
    NamedSemaphore* s = nullptr;
    const SemaphoreResult r = OpenNamedSemaphore(args.at(0), &s);
    // Also runs when the open failed; s is then null, which CloseNamedSemaphore accepts.
    CloseNamedSemaphore(s);
    // Exit code 2 keeps any other failure apart from a name that is simply not there.
    return r == SemaphoreResult::kOk ? 0 : r == SemaphoreResult::kNotFound ? 1 : 2;
}

// Creates the semaphore args[0], says 'h' and holds it until the parent ends it.
ORL_TEST_CHILD(HoldSemaphoreChild) {
    NamedSemaphore* s = nullptr;
    if (CreateNamedSemaphore(args.at(0), 4, 4, &s) != SemaphoreResult::kOk) return 3;
    parent.Send('h');
    // A parent that kills this process never lets it get past here, so the close below is skipped
    // and the system has to drop the handle.
    parent.Receive();
    CloseNamedSemaphore(s);
    return 0;
}

// Needs no cleanup of names: Windows removes a named semaphore with its last handle, and closes
// the handles of a process that ends, even after a failed case.
class WinNamedSemaphore : public ::testing::Test {
protected:
    WinNamedSemaphore() : name_("Global\\OrlSemTest_" + std::to_string(::GetCurrentProcessId())) {}

    // Widens char by char, which is right only because the name is plain ASCII.
    std::wstring WideName() const { return std::wstring(name_.begin(), name_.end()); }

    // The free slots, read through a handle of the test's own.
    int Count() const {
        // Win32 has no documented call that reads a semaphore's count, so the slots are taken
        // without waiting and then given back. With one of 4 held, three waits succeed, the fourth
        // fails, and 3 are released. The count drops to 0 meanwhile, so nobody else may be using
        // the semaphore during the call.
        const HANDLE h = ::OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, WideName().c_str());
        if (h == nullptr) return -1;
        int count = 0;
        while (::WaitForSingleObject(h, 0) == WAIT_OBJECT_0) ++count;
        // ReleaseSemaphore rejects a count of 0, so nothing is released when no slot was free.
        if (count > 0) ::ReleaseSemaphore(h, count, nullptr);
        ::CloseHandle(h);
        return count;
    }

    const std::string name_;
};

TEST(WinNamedSemaphoreArguments, BadNamesAndCountsFail) {
    // A non-null dummy, so the null expected below shows that the failed create cleared it.
    NamedSemaphore* s = reinterpret_cast<NamedSemaphore*>(1);
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore("", 4, 4, &s));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore("OrlSemTest_counts", 0, 0, &s));
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore("OrlSemTest_counts", 5, 4, &s));
    // Win32 limits object names to MAX_PATH, 260 characters.
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore(std::string(300, 'x'), 4, 4, &s));
    EXPECT_FALSE(NamedSemaphoreExists(""));
    EXPECT_EQ(SemaphoreResult::kFailed, WaitNamedSemaphore(nullptr));
    EXPECT_EQ(SemaphoreResult::kFailed, ReleaseNamedSemaphore(nullptr, 1));
    CloseNamedSemaphore(nullptr);
}

TEST_F(WinNamedSemaphore, SecondCreateIsAlreadyExistsAndTheNameGoesWithTheLastHandle) {
    NamedSemaphore* first = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &first));
    // Takes a slot so that the untouched count is 3. Had the second create reset it to its own 4,
    // the check below would show it.
    ASSERT_EQ(SemaphoreResult::kOk, WaitNamedSemaphore(first));
    NamedSemaphore* second = reinterpret_cast<NamedSemaphore*>(1);
    EXPECT_EQ(SemaphoreResult::kAlreadyExists, CreateNamedSemaphore(name_, 4, 4, &second));
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(3, Count());  // the first semaphore's count is untouched

    NamedSemaphore* opened = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, OpenNamedSemaphore(name_, &opened));
    CloseNamedSemaphore(first);
    EXPECT_TRUE(NamedSemaphoreExists(name_));
    CloseNamedSemaphore(opened);
    EXPECT_FALSE(NamedSemaphoreExists(name_));
    EXPECT_EQ(SemaphoreResult::kNotFound, OpenNamedSemaphore(name_, &opened));
    EXPECT_EQ(nullptr, opened);
    // The name is free again, so this makes a new semaphore with all 4 slots and not the old one
    // with 3.
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &first));
    EXPECT_EQ(4, Count());
    CloseNamedSemaphore(first);
}

TEST_F(WinNamedSemaphore, CountNeverExceedsTheMaximum) {
    NamedSemaphore* s = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    EXPECT_EQ(SemaphoreResult::kTooManyPosts, ReleaseNamedSemaphore(s, 1));
    EXPECT_EQ(4, Count());
    ASSERT_EQ(SemaphoreResult::kOk, WaitNamedSemaphore(s));
    ASSERT_EQ(SemaphoreResult::kOk, WaitNamedSemaphore(s));
    // 2 + 3 is 5, over the maximum of 4, so none of the three slots may be added.
    EXPECT_EQ(SemaphoreResult::kTooManyPosts, ReleaseNamedSemaphore(s, 3));
    EXPECT_EQ(2, Count());
    EXPECT_EQ(SemaphoreResult::kOk, ReleaseNamedSemaphore(s, 2));
    EXPECT_EQ(4, Count());
    CloseNamedSemaphore(s);
}

TEST_F(WinNamedSemaphore, AccessListIsNullSoEveryoneMayOpenIt) {
    NamedSemaphore* s = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    // READ_CONTROL is the right needed to read the access list; no semaphore rights are asked for.
    const HANDLE h = ::OpenSemaphoreW(READ_CONTROL, FALSE, WideName().c_str());
    ASSERT_NE(h, nullptr);
    // Starts non-null, so a null seen later was written by GetSecurityInfo.
    PACL dacl = reinterpret_cast<PACL>(1);
    // GetSecurityInfo allocates this block and dacl would point into it, so LocalFree comes only
    // after the checks.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                               nullptr, &descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    // Both checks are needed. A null list grants access to everyone only when the descriptor says
    // a list is present; without the flag, the null pointer would merely mean that there is none.
    EXPECT_NE(0, control & SE_DACL_PRESENT);
    EXPECT_EQ(nullptr, dacl);
    ::LocalFree(descriptor);
    ::CloseHandle(h);
    CloseNamedSemaphore(s);
}

TEST_F(WinNamedSemaphore, AnotherProcessOpensItWhileItLives) {
    NamedSemaphore* s = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    EXPECT_EQ(0, orltest::ChildProcess("OpenSemaphoreChild", {name_}).Join());
    CloseNamedSemaphore(s);
    // Exit code 1 is the child's kNotFound: the same open fails once the only handle is closed.
    EXPECT_EQ(1, orltest::ChildProcess("OpenSemaphoreChild", {name_}).Join());
}

TEST_F(WinNamedSemaphore, NameGoesWhenItsHolderIsKilled) {
    orltest::ChildProcess holder("HoldSemaphoreChild", {name_});
    ASSERT_EQ('h', holder.Receive(60000)) << "the holder did not start";
    EXPECT_TRUE(NamedSemaphoreExists(name_));
    NamedSemaphore* s = nullptr;
    // This refused create leaves no handle in the test process, so the killed holder's handle is
    // the only one keeping the name.
    EXPECT_EQ(SemaphoreResult::kAlreadyExists, CreateNamedSemaphore(name_, 4, 4, &s));
    holder.Kill();
    EXPECT_EQ(orltest::kKilledExitStatus, holder.Join());
    // Checked after Join, when the holder has ended and Windows has closed its handles.
    EXPECT_FALSE(NamedSemaphoreExists(name_));
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    CloseNamedSemaphore(s);
}

}  // namespace
