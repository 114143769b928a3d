/*
 * Runs a UDP responder on a thread of its own, with one socket that receives and another that
 * sends. The receiving socket joins the multicast group; the sending one is bound to the chosen
 * address, which the asker then sees as the reply's source. Both are ready before the thread
 * starts. On destruction the stop flag is set and the thread joined before the sockets are closed,
 * so the loop doesn't use a closed descriptor.
 */
#pragma once
// A discovery responder that answers from another loopback address than the
// stand-in's, so that tests can tell the reply's sender from the server the
// library then talks to.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace e2e {

// Answers every discovery request with reply, sent from fromAddress, until
// it is destroyed.
class DiscoveryResponder {
public:
    DiscoveryResponder(const std::string& reply, const char* fromAddress) : reply_(reply) {
        listen_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        // SO_REUSEADDR lets this socket share the port with another one that sets the option too.
        const int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(30560);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) throw std::runtime_error("bind");
        ip_mreq group{};
        group.imr_multiaddr.s_addr = inet_addr("226.127.5.23");
        group.imr_interface.s_addr = htonl(INADDR_ANY);
        if (::setsockopt(listen_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0)
            throw std::runtime_error("join");
        // A wait of 100 ms at most, so that the loop gets to look at stop_ even when no request
        // comes.
        timeval tv{0, 100000};
        ::setsockopt(listen_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

        send_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        // The port stays 0, which leaves its choice to the system; only the address matters here.
        from.sin_addr.s_addr = inet_addr(fromAddress);
        if (::bind(send_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) throw std::runtime_error("bind 2");
        thread_ = std::thread([this] { Run(); });
    }
    ~DiscoveryResponder() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
        ::close(send_);
    }
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

private:
    void Run() {
        while (!stop_) {
            char buf[1500];
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            // A timeout gives -1 and an empty datagram 0; both go back to the stop_ check. What a
            // request contains is not looked at.
            if (::recvfrom(listen_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&peer), &len) <= 0) continue;
            ::sendto(send_, reply_.data(), reply_.size(), 0, reinterpret_cast<sockaddr*>(&peer), len);
        }
    }

    const std::string reply_;
    int listen_ = -1;
    int send_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace e2e
