// The Windows form of the child-process helper: CreateProcessW, the link over
// the child's standard handles, a job object that ends every child with the
// test program, TerminateProcess.
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "support/child_process_platform.h"

namespace orltest {

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// One word of a command line as the C runtime's parser reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
    if (!line.empty()) line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

bool SameName(const std::wstring& entry, const std::wstring& name) {
    return entry.size() > name.size() && entry[name.size()] == L'=' &&
           ::CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                                  static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// The environment block for the child: this process's with the options' on top.
std::wstring EnvironmentBlock(const ChildOptions& options) {
    std::wstring block;
    wchar_t* current = ::GetEnvironmentStringsW();
    for (const wchar_t* e = current; e && *e; e += std::wcslen(e) + 1) {
        const std::wstring entry = e;
        bool replaced = false;
        for (const auto& v : options.env) replaced = replaced || SameName(entry, Wide(v.first));
        if (!replaced) block += entry + L'\0';
    }
    if (current) ::FreeEnvironmentStringsW(current);
    for (const auto& v : options.env) block += Wide(v.first + "=" + v.second) + L'\0';
    block += L'\0';
    return block;
}

// The job of this test program: its children end when it ends.
HANDLE ChildJob() {
    static const HANDLE job = [] {
        HANDLE j = ::CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (j) ::SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return j;
    }();
    return job;
}

std::wstring ThisProgram() {
    std::wstring path(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(n);
    return path;
}

void CloseIf(HANDLE& h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
}

}  // namespace

struct ChildProcess::Impl {
    HANDLE process = nullptr;
    DWORD pid = 0;
    HANDLE toChild = nullptr;
    HANDLE fromChild = nullptr;
    bool reaped = false;
    int status = 0;
};

ChildArgs CommandLineArguments(int, char**) {
    // The C runtime's argv is in the ANSI code page; the wide command line is whole.
    int n = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    ChildArgs args;
    for (int i = 0; i < n; ++i) args.push_back(Utf8(words[i]));
    ::LocalFree(words);
    return args;
}

ChildProcess::ChildProcess(const ChildOptions& options) : impl_(new Impl) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!::CreatePipe(&inRead, &inWrite, &inherit, 0)) throw std::runtime_error("child process: CreatePipe failed");
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    if (options.outputFile.empty()) {
        if (!::CreatePipe(&outRead, &outWrite, &inherit, 0)) {
            CloseIf(inRead);
            CloseIf(inWrite);
            throw std::runtime_error("child process: CreatePipe failed");
        }
        ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    } else {
        outWrite = ::CreateFileW(Wide(options.outputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (outWrite == INVALID_HANDLE_VALUE) {
            CloseIf(inRead);
            CloseIf(inWrite);
            throw std::runtime_error("child process: cannot open " + options.outputFile);
        }
    }

    const std::wstring program = options.program.empty() ? ThisProgram() : Wide(options.program);
    std::wstring line;
    AppendQuoted(line, program);
    for (const auto& a : options.args) AppendQuoted(line, Wide(a));
    std::wstring environment = EnvironmentBlock(options);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = options.outputFile.empty() ? ::GetStdHandle(STD_ERROR_HANDLE) : outWrite;
    PROCESS_INFORMATION info = {};
    const BOOL started =
        ::CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE,
                         CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, &environment[0], nullptr, &startup, &info);
    CloseIf(inRead);
    CloseIf(outWrite);
    if (!started) {
        CloseIf(inWrite);
        CloseIf(outRead);
        throw std::runtime_error("child process: CreateProcessW failed, error " + std::to_string(::GetLastError()));
    }
    if (ChildJob()) ::AssignProcessToJobObject(ChildJob(), info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    impl_->process = info.hProcess;
    impl_->pid = info.dwProcessId;
    impl_->toChild = inWrite;
    impl_->fromChild = outRead;
}

ChildProcess::~ChildProcess() {
    // A child that does not end even when killed is left behind (and said
    // so) rather than holding the test up for good.
    int status = 0;
    if (!impl_->reaped) {
        Kill();
        if (!WaitFor(10000, &status)) std::fprintf(stderr, "child process %lu did not end when killed\n", Pid());
    }
    CloseIf(impl_->toChild);
    CloseIf(impl_->fromChild);
    CloseIf(impl_->process);
}

unsigned long ChildProcess::Pid() const { return impl_->pid; }

void ChildProcess::Send(char c) {
    if (impl_->toChild == nullptr) return;
    DWORD written = 0;
    ::WriteFile(impl_->toChild, &c, 1, &written, nullptr);
}

void ChildProcess::CloseInput() { CloseIf(impl_->toChild); }

char ChildProcess::Receive(int timeoutMs) {
    if (impl_->fromChild == nullptr) return 0;
    // Anonymous pipes have no wait with a time limit: look until a byte is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(impl_->fromChild, nullptr, 0, nullptr, &available, nullptr)) return 0;  // gone
        if (available > 0) break;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        ::Sleep(1);
    }
    char c = 0;
    DWORD read = 0;
    return ::ReadFile(impl_->fromChild, &c, 1, &read, nullptr) && read == 1 ? c : 0;
}

std::string ChildProcess::ReadLine(int timeoutMs) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return line;
        const char c = Receive(static_cast<int>(left));
        if (c == 0 || c == '\n') return line;
        if (c != '\r') line += c;
    }
}

void ChildProcess::Kill() {
    if (!impl_->reaped) ::TerminateProcess(impl_->process, kKilledExitStatus);
}

int ChildProcess::Join() {
    int status = 0;
    WaitFor(-1, &status);
    return status;
}

bool ChildProcess::WaitFor(int timeoutMs, int* status) {
    if (!impl_->reaped) {
        if (::WaitForSingleObject(impl_->process, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) !=
            WAIT_OBJECT_0)
            return false;
        DWORD code = 0;
        ::GetExitCodeProcess(impl_->process, &code);
        impl_->reaped = true;
        impl_->status = static_cast<int>(code);
    }
    *status = impl_->status;
    return true;
}

void ParentLink::Send(char c) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &c, 1, &written, nullptr);
}

char ParentLink::Receive() {
    char c = 0;
    DWORD read = 0;
    return ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &read, nullptr) && read == 1 ? c : 0;
}

bool ProcessRuns(unsigned long pid) {
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr) return false;
    const bool runs = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    ::CloseHandle(h);
    return runs;
}

unsigned long CurrentPid() { return ::GetCurrentProcessId(); }

}  // namespace orltest
