#include "support/scripted_tcp_server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace orltest {

namespace {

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
    NativeSocket fd = kNoSocket;
    std::string received;
    bool requestDone = false;
    bool ended = false;
};

ScriptedTcpServer::ScriptedTcpServer() {
    listenFd_ = ListenLoopback(16, port_);
    acceptThread_ = std::thread(&ScriptedTcpServer::AcceptLoop, this);
}

ScriptedTcpServer::~ScriptedTcpServer() { Stop(); }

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
    stop_.Signal();
    acceptThread_.join();
    for (std::thread& thread : threads_) thread.join();
    // Count, and drop, connections the kernel completed but nobody accepted.
    SetNonBlocking(listenFd_);
    for (NativeSocket fd; (fd = ::accept(listenFd_, nullptr, nullptr)) != kNoSocket;) {
        CloseSocket(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        ++pendingAtStop_;
    }
    CloseSocket(listenFd_);
}

bool ScriptedTcpServer::WaitFor(NativeSocket s, short events, int timeoutMs) {
    pollfd fds[2] = {{s, events, 0}, {stop_.Readable(), POLLIN, 0}};
    const int n = PollSockets(fds, 2, timeoutMs);
    return n > 0 && fds[1].revents == 0 && fds[0].revents != 0;
}

bool ScriptedTcpServer::PauseFor(std::chrono::milliseconds pause) {
    pollfd fd{stop_.Readable(), POLLIN, 0};
    return PollSockets(&fd, 1, static_cast<int>(pause.count())) == 0;
}

void ScriptedTcpServer::AcceptLoop() {
    while (WaitFor(listenFd_, POLLIN, -1)) {
        const NativeSocket fd = AcceptSocket(listenFd_);
        if (fd == kNoSocket) continue;
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t index = connections_.size();
        connections_.push_back(connection);
        if (index < scripts_.size()) {
            threads_.emplace_back(&ScriptedTcpServer::Serve, this, connection, scripts_[index]);
        } else {
            CloseSocket(fd);
            connection->fd = kNoSocket;
            connection->ended = true;
            changed_.notify_all();
        }
    }
}

void ScriptedTcpServer::Serve(std::shared_ptr<Connection> connection, Script script) {
    const NativeSocket fd = connection->fd;
    bool clientClosed = false;
    // Receives once; false when the client closed, failed or we stop.
    auto receive = [&](int timeoutMs) {
        if (!WaitFor(fd, POLLIN, timeoutMs)) return false;
        char buffer[65536];
        const long n = ReceiveBytes(fd, buffer, sizeof buffer);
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
            const long n = go ? SendBytes(fd, step.bytes.data() + sent, step.bytes.size() - sent) : -1;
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
        ShutdownSend(fd);
        while (!clientClosed && receive(2000)) {
        }
    }
    CloseSocket(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    connection->fd = kNoSocket;
    connection->ended = true;
    changed_.notify_all();
}

UnansweringTcpPort::UnansweringTcpPort() {
    try {
        Fill();
    } catch (...) {
        for (NativeSocket fd : fillers_) CloseSocket(fd);
        CloseSocket(listenFd_);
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
        const NativeSocket fd = OpenSocket(SOCK_STREAM);
        if (fd == kNoSocket) throw std::system_error(LastSocketError(), std::system_category(), "socket");
        fillers_.push_back(fd);
        SetNonBlocking(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        const int error = LastSocketError();
        if (!ConnectPending(error)) throw std::system_error(error, std::system_category(), "connect");
        pollfd pending{fd, POLLOUT, 0};
        if (PollSockets(&pending, 1, 200) == 0) return;
    }
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "cannot fill the accept queue");
}

UnansweringTcpPort::~UnansweringTcpPort() {
    for (NativeSocket fd : fillers_) CloseSocket(fd);
    CloseSocket(listenFd_);
}

}  // namespace orltest
