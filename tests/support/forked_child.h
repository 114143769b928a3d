#pragma once
// A child process for cross-process tests: forks at construction, runs the
// body in the child and ends it with the body's result as exit status.  The
// two sides talk through one-byte messages over a pair of pipes.
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

class ForkedChild {
public:
    // Fork while the calling process has no other threads.
    explicit ForkedChild(const std::function<int(ForkedChild&)>& body) {
        if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            ::close(toChild_[1]);
            ::close(toParent_[0]);
            inChild_ = true;
            ::_exit(body(*this));
        }
        ::close(toChild_[0]);
        ::close(toParent_[1]);
    }

    ~ForkedChild() {
        if (pid_ > 0 && !joined_) {
            Kill();
            Join();
        }
        ::close(inChild_ ? toChild_[0] : toChild_[1]);
        ::close(inChild_ ? toParent_[1] : toParent_[0]);
    }

    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    pid_t Pid() const { return pid_; }

    // Either side: sends one byte to the other.
    void Send(char c) {
        const int fd = inChild_ ? toParent_[1] : toChild_[1];
        if (::write(fd, &c, 1) != 1) {
        }
    }

    // Either side: the next byte from the other, or 0 when it is gone or,
    // in the parent, when nothing came within timeoutMs.
    char Receive(int timeoutMs = 10000) {
        const int fd = inChild_ ? toChild_[0] : toParent_[0];
        struct pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, inChild_ ? -1 : timeoutMs) != 1) return 0;
        char c = 0;
        return ::read(fd, &c, 1) == 1 ? c : 0;
    }

    void Kill() { ::kill(pid_, SIGKILL); }

    // Parent: waits for the child; its exit status, or 128 + the signal
    // that ended it.
    int Join() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        joined_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + WTERMSIG(status);
    }

private:
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool inChild_ = false;
    bool joined_ = false;
};
