#pragma once
// A stand-in for the server's discovery side, for the discovery tests.
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/optional.hpp>

#include "net/udp_constants.h"
#include "udp_test_sockets.h"

namespace udptest {

// Stands in for the server's discovery side: joined to the discovery group on
// its port, it records every request and answers each with `reply` (when set)
// from a socket bound to 127.0.0.5, so that the sender's address is telling.
class FakeDiscoveryServer {
public:
    explicit FakeDiscoveryServer(boost::optional<std::string> reply) : reply_(std::move(reply)) {
        listen_.ReuseAddress();
        if (!listen_.Bind("0.0.0.0", kDiscoveryPort) || !answer_.Bind("127.0.0.5", 0)) {
            throw std::runtime_error("bind");
        }
        listen_.Join(kDiscoveryGroup);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeDiscoveryServer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            std::string request;
            sockaddr_in from{};
            if (!listen_.Receive(request, &from)) {
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            if (reply_) {
                answer_.SendTo(*reply_, from);
            }
        }
    }

    boost::optional<std::string> reply_;
    UdpSocket listen_;
    UdpSocket answer_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace udptest
