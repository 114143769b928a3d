#pragma once
// A discovery responder that answers from another loopback address than the
// stand-in's, so that tests can tell the reply's sender from the server the
// library then talks to.
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/test_socket.h"

namespace e2e {

// Answers every discovery request with reply, sent from fromAddress, until
// it is destroyed.
class DiscoveryResponder {
public:
    DiscoveryResponder(const std::string& reply, const char* fromAddress) : reply_(reply) {
        listen_ = orltest::OpenSocket(SOCK_DGRAM);
        const int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(30560);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) throw std::runtime_error("bind");
        ip_mreq group{};
        group.imr_multiaddr.s_addr = inet_addr("226.127.5.23");
        group.imr_interface.s_addr = htonl(INADDR_ANY);
        if (::setsockopt(listen_, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&group), sizeof group) !=
            0)
            throw std::runtime_error("join");

        send_ = orltest::OpenSocket(SOCK_DGRAM);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = inet_addr(fromAddress);
        if (::bind(send_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) throw std::runtime_error("bind 2");
        thread_ = std::thread([this] { Run(); });
    }
    ~DiscoveryResponder() {
        stop_ = true;
        thread_.join();
        orltest::CloseSocket(listen_);
        orltest::CloseSocket(send_);
    }
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

private:
    void Run() {
        while (!stop_) {
            // Looks at the stop flag every 100 ms.
            pollfd ready{listen_, POLLIN, 0};
            if (orltest::PollSockets(&ready, 1, 100) <= 0) continue;
            char buf[1500];
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            if (::recvfrom(listen_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&peer), &len) <= 0) continue;
            ::sendto(send_, reply_.data(), static_cast<int>(reply_.size()), 0, reinterpret_cast<sockaddr*>(&peer), len);
        }
    }

    const std::string reply_;
    orltest::NativeSocket listen_ = orltest::kNoSocket;
    orltest::NativeSocket send_ = orltest::kNoSocket;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace e2e
