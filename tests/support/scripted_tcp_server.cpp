#include "support/scripted_tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace orltest {

namespace {

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// A TCP socket bound to 127.0.0.1 on a system-chosen port and listening.
int ListenLoopback(int backlog, unsigned short& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) ThrowErrno("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        ThrowErrno("listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The length announced by a Content-Length line in a header block, or 0.
std::size_t ContentLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t at = lower.find("\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 16, nullptr, 10));
}

bool RequestComplete(const std::string& data) {
    std::size_t end = data.find("\r\n\r\n");
    return end != std::string::npos && data.size() - (end + 4) >= ContentLength(data.substr(0, end + 2));
}

}  // namespace

Script& Script::Send(std::string bytes) {
    steps_.push_back({std::move(bytes), std::chrono::milliseconds(0)});
    return *this;
}

Script& Script::SendInPieces(const std::string& bytes, std::size_t pieceSize, std::chrono::milliseconds pause) {
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        Send(bytes.substr(at, pieceSize));
        Pause(pause);
    }
    return *this;
}

Script& Script::Pause(std::chrono::milliseconds pause) {
    steps_.push_back({std::string(), pause});
    return *this;
}

Script& Script::SkipRequest() {
    readRequest_ = false;
    return *this;
}

Script& Script::KeepOpen() {
    keepOpen_ = true;
    return *this;
}

struct ScriptedTcpServer::Connection {
    int fd = -1;
    std::string received;
    bool requestDone = false;
    bool ended = false;
};

ScriptedTcpServer::ScriptedTcpServer() {
    listenFd_ = ListenLoopback(16, port_);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        ::close(listenFd_);
        ThrowErrno("eventfd");
    }
    acceptThread_ = std::thread(&ScriptedTcpServer::AcceptLoop, this);
}

ScriptedTcpServer::~ScriptedTcpServer() {
    Stop();
    ::close(stopFd_);
}

ScriptedTcpServer& ScriptedTcpServer::Add(Script script) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.push_back(std::move(script));
    return *this;
}

std::string ScriptedTcpServer::Request(std::size_t index, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool ready = changed_.wait_for(lock, wait, [&] {
        return index < connections_.size() && (connections_[index]->requestDone || connections_[index]->ended);
    });
    return ready ? connections_[index]->received : std::string();
}

std::size_t ScriptedTcpServer::Accepted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_.size() + pendingAtStop_;
}

void ScriptedTcpServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    std::uint64_t one = 1;
    if (::write(stopFd_, &one, sizeof one) != sizeof one) {
        // The eventfd cannot be full after one write; nothing to do.
    }
    acceptThread_.join();
    for (std::thread& thread : threads_) thread.join();
    // Count, and drop, connections the kernel completed but nobody accepted.
    ::fcntl(listenFd_, F_SETFL, O_NONBLOCK);
    for (int fd; (fd = ::accept(listenFd_, nullptr, nullptr)) >= 0;) {
        ::close(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        ++pendingAtStop_;
    }
    ::close(listenFd_);
}

bool ScriptedTcpServer::WaitFor(int fd, short events, int timeoutMs) {
    pollfd fds[2] = {{fd, events, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }
}

bool ScriptedTcpServer::PauseFor(std::chrono::milliseconds pause) {
    pollfd fd{stopFd_, POLLIN, 0};
    return ::poll(&fd, 1, static_cast<int>(pause.count())) == 0;
}

void ScriptedTcpServer::AcceptLoop() {
    while (WaitFor(listenFd_, POLLIN, -1)) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t index = connections_.size();
        connections_.push_back(connection);
        if (index < scripts_.size()) {
            threads_.emplace_back(&ScriptedTcpServer::Serve, this, connection, scripts_[index]);
        } else {
            ::close(fd);
            connection->fd = -1;
            connection->ended = true;
            changed_.notify_all();
        }
    }
}

void ScriptedTcpServer::Serve(std::shared_ptr<Connection> connection, Script script) {
    const int fd = connection->fd;
    bool clientClosed = false;
    // Receives once; false when the client closed, failed or we stop.
    auto receive = [&](int timeoutMs) {
        if (!WaitFor(fd, POLLIN, timeoutMs)) return false;
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            clientClosed = true;
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        connection->received.append(buffer, static_cast<std::size_t>(n));
        if (!connection->requestDone && RequestComplete(connection->received)) {
            connection->requestDone = true;
            changed_.notify_all();
        }
        return true;
    };
    auto requestDone = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return connection->requestDone;
    };

    bool go = true;
    if (script.readRequest_)
        while (go && !requestDone()) go = receive(-1);
    for (const Script::Step& step : script.steps_) {
        if (!go) break;
        std::size_t sent = 0;
        while (go && sent < step.bytes.size()) {
            go = WaitFor(fd, POLLOUT, -1);
            ssize_t n = go ? ::send(fd, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL) : -1;
            if (n < 0)
                go = false;
            else
                sent += static_cast<std::size_t>(n);
        }
        if (go && step.pause.count() > 0) go = PauseFor(step.pause);
    }
    if (go && script.keepOpen_) {
        while (receive(-1)) {
        }
    } else if (go) {
        // Close gracefully: end our side, then take what the client still
        // sends until it closes, so that no reset can overtake the reply.
        ::shutdown(fd, SHUT_WR);
        while (!clientClosed && receive(2000)) {
        }
    }
    ::close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    connection->fd = -1;
    connection->ended = true;
    changed_.notify_all();
}

UnansweringTcpPort::UnansweringTcpPort() {
    try {
        Fill();
    } catch (...) {
        for (int fd : fillers_) ::close(fd);
        if (listenFd_ >= 0) ::close(listenFd_);
        throw;
    }
}

void UnansweringTcpPort::Fill() {
    listenFd_ = ListenLoopback(0, port_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    // Connect until one attempt stays unanswered: the accept queue is full.
    for (int attempt = 0; attempt < 64; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) ThrowErrno("socket");
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        if (errno != EINPROGRESS) ThrowErrno("connect");
        pollfd pending{fd, POLLOUT, 0};
        if (::poll(&pending, 1, 200) == 0) return;
    }
    throw std::system_error(EAGAIN, std::generic_category(), "cannot fill the accept queue");
}

UnansweringTcpPort::~UnansweringTcpPort() {
    for (int fd : fillers_) ::close(fd);
    ::close(listenFd_);
}

}  // namespace orltest
