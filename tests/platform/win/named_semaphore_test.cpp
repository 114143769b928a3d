// The Win32 named semaphore, with a second process where the behaviour is
// about other processes: the test program starts itself as a child that
// opens or holds a semaphore (see RunChildWhenAsked).
#include "platform/named_semaphore.h"

#include <windows.h>

#include <aclapi.h>

#include <string>

#include <gtest/gtest.h>

using platform::CloseNamedSemaphore;
using platform::CreateNamedSemaphore;
using platform::NamedSemaphore;
using platform::NamedSemaphoreExists;
using platform::OpenNamedSemaphore;
using platform::ReleaseNamedSemaphore;
using platform::SemaphoreResult;
using platform::WaitNamedSemaphore;

namespace {

const wchar_t kChildVariable[] = L"ORL_SEMAPHORE_TEST_CHILD";

// A child started with kChildVariable set to "open NAME" exits with 0 when it
// could open the semaphore NAME and 1 when there was none; with "hold NAME
// EVENT" it creates NAME, signals the event EVENT and waits to be killed.
// This runs while the program's statics are built, before the tests do.
int RunChildWhenAsked() {
    wchar_t value[512];
    const DWORD n = ::GetEnvironmentVariableW(kChildVariable, value, 512);
    if (n == 0 || n >= 512) return 0;
    const std::wstring command(value, n);
    const std::wstring::size_type space = command.find(L' ');
    const std::wstring action = command.substr(0, space);
    std::wstring rest = space == std::wstring::npos ? L"" : command.substr(space + 1);
    std::wstring event;
    if (action == L"hold") {
        event = rest.substr(rest.find(L' ') + 1);
        rest = rest.substr(0, rest.find(L' '));
    }
    char name[512];
    ::WideCharToMultiByte(CP_UTF8, 0, rest.c_str(), -1, name, sizeof name, nullptr, nullptr);
    NamedSemaphore* s = nullptr;
    if (action == L"open") {
        const SemaphoreResult r = OpenNamedSemaphore(name, &s);
        CloseNamedSemaphore(s);
        ::ExitProcess(r == SemaphoreResult::kOk ? 0 : r == SemaphoreResult::kNotFound ? 1 : 2);
    }
    if (action == L"hold" && CreateNamedSemaphore(name, 4, 4, &s) == SemaphoreResult::kOk) {
        const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, event.c_str());
        ::SetEvent(ready);
        ::Sleep(INFINITE);
    }
    ::ExitProcess(3);
}
[[maybe_unused]] const int gChild = RunChildWhenAsked();

// A child of this program in a job that kills it when the test ends.
class Child {
public:
    explicit Child(const std::wstring& command) : job_(::CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
        limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limit, sizeof limit);
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ::SetEnvironmentVariableW(kChildVariable, command.c_str());
        const BOOL started = ::CreateProcessW(self, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                              nullptr, &startup, &info_);
        ::SetEnvironmentVariableW(kChildVariable, nullptr);
        EXPECT_TRUE(started);
        if (!started) return;
        ::AssignProcessToJobObject(job_, info_.hProcess);
        ::ResumeThread(info_.hThread);
    }
    ~Child() {
        if (info_.hProcess != nullptr) {
            ::TerminateProcess(info_.hProcess, 9);
            ::WaitForSingleObject(info_.hProcess, INFINITE);
            ::CloseHandle(info_.hProcess);
            ::CloseHandle(info_.hThread);
        }
        ::CloseHandle(job_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    DWORD ExitCode() {
        ::WaitForSingleObject(info_.hProcess, INFINITE);
        DWORD code = 99;
        ::GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }
    void Kill() {
        ::TerminateProcess(info_.hProcess, 9);
        ::WaitForSingleObject(info_.hProcess, INFINITE);
    }

private:
    HANDLE job_;
    PROCESS_INFORMATION info_{};
};

class WinNamedSemaphore : public ::testing::Test {
protected:
    WinNamedSemaphore() : name_("Global\\OrlSemTest_" + std::to_string(::GetCurrentProcessId())) {}

    std::wstring WideName() const { return std::wstring(name_.begin(), name_.end()); }

    // The free slots, read through a handle of the test's own.
    int Count() const {
        const HANDLE h = ::OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, WideName().c_str());
        if (h == nullptr) return -1;
        int count = 0;
        while (::WaitForSingleObject(h, 0) == WAIT_OBJECT_0) ++count;
        if (count > 0) ::ReleaseSemaphore(h, count, nullptr);
        ::CloseHandle(h);
        return count;
    }

    const std::string name_;
};

TEST(WinNamedSemaphoreArguments, BadNamesAndCountsFail) {
    NamedSemaphore* s = reinterpret_cast<NamedSemaphore*>(1);
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore("", 4, 4, &s));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore("OrlSemTest_counts", 0, 0, &s));
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore("OrlSemTest_counts", 5, 4, &s));
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore(std::string(300, 'x'), 4, 4, &s));
    EXPECT_FALSE(NamedSemaphoreExists(""));
    EXPECT_EQ(SemaphoreResult::kFailed, WaitNamedSemaphore(nullptr));
    EXPECT_EQ(SemaphoreResult::kFailed, ReleaseNamedSemaphore(nullptr, 1));
    CloseNamedSemaphore(nullptr);
}

TEST_F(WinNamedSemaphore, SecondCreateIsAlreadyExistsAndTheNameGoesWithTheLastHandle) {
    NamedSemaphore* first = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &first));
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
    EXPECT_EQ(SemaphoreResult::kTooManyPosts, ReleaseNamedSemaphore(s, 3));
    EXPECT_EQ(2, Count());
    EXPECT_EQ(SemaphoreResult::kOk, ReleaseNamedSemaphore(s, 2));
    EXPECT_EQ(4, Count());
    CloseNamedSemaphore(s);
}

TEST_F(WinNamedSemaphore, AccessListIsNullSoEveryoneMayOpenIt) {
    NamedSemaphore* s = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    const HANDLE h = ::OpenSemaphoreW(READ_CONTROL, FALSE, WideName().c_str());
    ASSERT_NE(h, nullptr);
    PACL dacl = reinterpret_cast<PACL>(1);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                               nullptr, &descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_NE(0, control & SE_DACL_PRESENT);
    EXPECT_EQ(nullptr, dacl);
    ::LocalFree(descriptor);
    ::CloseHandle(h);
    CloseNamedSemaphore(s);
}

TEST_F(WinNamedSemaphore, AnotherProcessOpensItWhileItLives) {
    NamedSemaphore* s = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    EXPECT_EQ(0u, Child(L"open " + WideName()).ExitCode());
    CloseNamedSemaphore(s);
    EXPECT_EQ(1u, Child(L"open " + WideName()).ExitCode());
}

TEST_F(WinNamedSemaphore, NameGoesWhenItsHolderIsKilled) {
    const std::wstring event = L"Local\\OrlSemTestReady_" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    ASSERT_NE(ready, nullptr);
    Child holder(L"hold " + WideName() + L" " + event);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready, 60000)) << "the holder did not start";
    ::CloseHandle(ready);
    EXPECT_TRUE(NamedSemaphoreExists(name_));
    NamedSemaphore* s = nullptr;
    EXPECT_EQ(SemaphoreResult::kAlreadyExists, CreateNamedSemaphore(name_, 4, 4, &s));
    holder.Kill();
    EXPECT_FALSE(NamedSemaphoreExists(name_));
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    CloseNamedSemaphore(s);
}

}  // namespace
