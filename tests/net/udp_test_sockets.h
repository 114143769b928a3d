#pragma once
// Small socket and process helpers for the UDP tests.  Every test case
// runs in its own network namespace holding only loopback, so the fixed
// multicast groups and ports are free and nothing leaves the machine.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/process_handles.h"
#include "support/test_socket.h"

namespace udptest {

// Open sockets and I/O-service kernel objects of this process.
inline int CountFds() { return orltest::OpenHandleCount(); }

// Threads of this process.
inline int CountThreads() { return orltest::ThreadCount(); }

// The thread count once it has settled, after one thread has been started
// and ended (a sanitizer may start a helper thread of its own at the first
// thread start).
inline int SettledThreadCount() {
    std::thread([] {}).join();
    int last = CountThreads();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = CountThreads();
        if (now == last) {
            return now;
        }
        last = now;
    }
    return last;
}

// Polls `done` every 5 ms for up to `limit`.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline sockaddr_in Ipv4(const char* address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &a.sin_addr) != 1) {
        throw std::runtime_error("bad address");
    }
    return a;
}

// A blocking IPv4 UDP socket whose receive waits at most 100 ms.
class UdpSocket {
public:
    UdpSocket() {
        fd_ = orltest::OpenSocket(SOCK_DGRAM);
        if (fd_ == orltest::kNoSocket) {
            throw std::runtime_error("socket");
        }
    }
    ~UdpSocket() { Close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void Close() {
        orltest::CloseSocket(fd_);
        fd_ = orltest::kNoSocket;
    }
    void ReuseAddress() {
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    }
    // Binds; returns false when the address is taken.
    bool Bind(const char* address, std::uint16_t port) {
        sockaddr_in a = Ipv4(address, port);
        return bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void Join(const char* group) {
        ip_mreq m{};
        inet_pton(AF_INET, group, &m.imr_multiaddr);
        m.imr_interface.s_addr = htonl(INADDR_ANY);
        if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m), sizeof m) != 0) {
            throw std::runtime_error("join");
        }
    }
    void SendTo(const std::string& bytes, const sockaddr_in& to) {
        if (sendto(fd_, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to) != static_cast<long>(bytes.size())) {
            throw std::runtime_error("sendto");
        }
    }
    void SendTo(const std::string& bytes, const char* address, std::uint16_t port) {
        SendTo(bytes, Ipv4(address, port));
    }
    // One datagram (up to 64 KiB), or false after the 100 ms time-out.
    bool Receive(std::string& bytes, sockaddr_in* from = nullptr) {
        pollfd ready{fd_, POLLIN, 0};
        if (orltest::PollSockets(&ready, 1, 100) <= 0) {
            return false;
        }
        char buffer[65536];
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const long n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &len);
        if (n < 0) {
            return false;
        }
        bytes.assign(buffer, static_cast<std::size_t>(n));
        if (from != nullptr) {
            *from = a;
        }
        return true;
    }
    std::uint16_t LocalPort() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

private:
    orltest::NativeSocket fd_ = orltest::kNoSocket;
};

}  // namespace udptest
