#pragma once
// What the listener tests send and collect.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/udp_constants.h"
#include "net/udp_receiver.h"
#include "udp_test_sockets.h"

namespace udptest {

struct Delivery {
    std::string address;
    unsigned short port;
    std::string bytes;  // the whole vector passed on, added NUL included
};

// Collects what the listener passes on; optionally holds each call at a gate.
class Collector {
public:
    UDPReceiver::Callback Callback() {
        return [this](const boost::asio::ip::udp::endpoint& from, const std::vector<char>& d) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++entered_;
            cv_.notify_all();
            cv_.wait(lock, [this] { return gateOpen_; });
            got_.push_back({from.address().to_string(), from.port(), std::string(d.begin(), d.end())});
            cv_.notify_all();
        };
    }
    void CloseGate() {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = false;
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = true;
        cv_.notify_all();
    }
    bool WaitEntered(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return entered_ >= n; });
    }
    bool WaitDelivered(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return got_.size() >= n; });
    }
    std::vector<Delivery> Got() {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }
    std::vector<std::string> Payloads() {
        std::vector<std::string> out;
        for (const Delivery& d : Got()) {
            out.push_back(d.bytes);
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool gateOpen_ = true;
    int entered_ = 0;
    std::vector<Delivery> got_;
};

// Sends notification datagrams to the group from 127.0.0.9.
class Notifier {
public:
    Notifier() {
        if (!socket_.Bind("127.0.0.9", 0)) {
            throw std::runtime_error("bind");
        }
    }
    void Send(const std::string& bytes) { socket_.SendTo(bytes, kNotificationGroup, kNotificationPort); }
    unsigned short Port() const { return socket_.LocalPort(); }

private:
    UdpSocket socket_;
};

inline std::string WithNul(const std::string& s) { return s + std::string(1, '\0'); }

}  // namespace udptest
