// The POSIX form of the child-process helper: fork and exec, the link over
// the child's standard input and output, the parent-death signal.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/child_process_platform.h"

extern char** environ;

namespace orltest {

struct ChildProcess::Impl {
    pid_t pid = -1;
    int toChild = -1;    // write end
    int fromChild = -1;  // read end, -1 when output goes to a file
    bool reaped = false;
    int status = 0;

    static int Decode(int waitStatus) {
        if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
        if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
        return -1;
    }
};

namespace {

std::string ThisProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw std::runtime_error("child process: cannot read /proc/self/exe");
    return std::string(path, static_cast<std::size_t>(n));
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ChildArgs CommandLineArguments(int argc, char** argv) { return ChildArgs(argv, argv + argc); }

ChildProcess::ChildProcess(const ChildOptions& options) : impl_(new Impl) {
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> words = {options.program.empty() ? ThisProgram() : options.program};
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& v : options.env) {
            replaced =
                replaced || (std::strncmp(*e, v.first.c_str(), v.first.size()) == 0 && (*e)[v.first.size()] == '=');
        }
        if (!replaced) env.emplace_back(*e);
    }
    for (const auto& v : options.env) env.push_back(v.first + "=" + v.second);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("child process: pipe failed");
    int file = -1;
    if (options.outputFile.empty()) {
        if (::pipe2(out, O_CLOEXEC) != 0) {
            CloseFd(in[0]);
            CloseFd(in[1]);
            throw std::runtime_error("child process: pipe failed");
        }
    } else {
        file = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0) {
            CloseFd(in[0]);
            CloseFd(in[1]);
            throw std::runtime_error("child process: cannot open " + options.outputFile);
        }
    }

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child ends with the thread that started it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        ::dup2(in[0], STDIN_FILENO);
        if (file >= 0) {
            ::dup2(file, STDOUT_FILENO);
            ::dup2(file, STDERR_FILENO);
        } else {
            ::dup2(out[1], STDOUT_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(file);
    if (pid < 0) {
        CloseFd(in[1]);
        CloseFd(out[0]);
        throw std::runtime_error("child process: fork failed");
    }
    impl_->pid = pid;
    impl_->toChild = in[1];
    impl_->fromChild = out[0];
}

ChildProcess::~ChildProcess() {
    // A child that does not end even when killed is left behind (and said
    // so) rather than holding the test up for good.
    int status = 0;
    if (!impl_->reaped) {
        Kill();
        if (!WaitFor(10000, &status)) std::fprintf(stderr, "child process %lu did not end when killed\n", Pid());
    }
    CloseFd(impl_->toChild);
    CloseFd(impl_->fromChild);
}

unsigned long ChildProcess::Pid() const { return static_cast<unsigned long>(impl_->pid); }

void ChildProcess::Send(char c) {
    if (impl_->toChild < 0) return;
    // A child that has gone gets nothing (the caller sees it at Join): the
    // SIGPIPE of that write is blocked in this thread and taken back.
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
    if (::write(impl_->toChild, &c, 1) != 1 && errno == EPIPE) {
        const timespec none = {0, 0};
        ::sigtimedwait(&pipe, nullptr, &none);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void ChildProcess::CloseInput() { CloseFd(impl_->toChild); }

char ChildProcess::Receive(int timeoutMs) {
    if (impl_->fromChild < 0) return 0;
    pollfd p = {impl_->fromChild, POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (r != 1) return 0;
    char c = 0;
    return ::read(impl_->fromChild, &c, 1) == 1 ? c : 0;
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
        line += c;
    }
}

void ChildProcess::Kill() {
    if (!impl_->reaped) ::kill(impl_->pid, SIGKILL);
}

int ChildProcess::Join() {
    if (impl_->reaped) return impl_->status;
    int status = 0;
    while (::waitpid(impl_->pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    impl_->reaped = true;
    impl_->status = Impl::Decode(status);
    return impl_->status;
}

bool ChildProcess::WaitFor(int timeoutMs, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!impl_->reaped) {
        int raw = 0;
        const pid_t r = ::waitpid(impl_->pid, &raw, WNOHANG);
        if (r == impl_->pid) {
            impl_->reaped = true;
            impl_->status = Impl::Decode(raw);
            break;
        }
        if (r < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    *status = impl_->status;
    return true;
}

void ParentLink::Send(char c) {
    if (::write(STDOUT_FILENO, &c, 1) != 1) {
    }
}

char ParentLink::Receive() {
    char c = 0;
    ssize_t n;
    while ((n = ::read(STDIN_FILENO, &c, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 ? c : 0;
}

bool ProcessRuns(unsigned long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

unsigned long CurrentPid() { return static_cast<unsigned long>(::getpid()); }

}  // namespace orltest
