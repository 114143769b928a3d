// From a notification datagram sent to the library's group to the client's
// receiver running, against the same way built plainly: a receive thread, a
// queue, a worker that parses the datagram, and a thread per message that
// calls the receiver.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "ORL_MDL.h"
#include "bench/bench_support.h"
#include "bench/figures.h"

namespace bench {
namespace {

const char kGroup[] = "226.127.5.22";
const unsigned short kLibraryPort = 30559;
const unsigned short kFloorPort = 30571;  // the floor's own port in the same group
const int kMessages = 201;
const std::chrono::milliseconds kReplyWait(2000);

// When the last receiver ran, in steady-clock nanoseconds; 0 until then.
// The sender sleeps on the condition until then, leaving the machine's
// processors to the threads that deliver.
std::mutex gReceivedMutex;
std::condition_variable gReceived;
long long gReceivedAt = 0;

long long NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void Receiver(int, int, const char*, void*) {
    const long long now = NowNanos();
    std::lock_guard<std::mutex> lock(gReceivedMutex);
    gReceivedAt = now;
    gReceived.notify_all();
}

// Sends each message to port and waits for the receiver; the latencies in
// microseconds.  Empty when a message got no answer.
std::vector<double> Latencies(unsigned short port, const std::string& message) {
    std::vector<double> latencies;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, kGroup, &to.sin_addr);
    for (int i = 0; i < kMessages; ++i) {
        std::unique_lock<std::mutex> lock(gReceivedMutex);
        gReceivedAt = 0;
        const long long sentAt = NowNanos();
        ::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (!gReceived.wait_for(lock, kReplyWait, [] { return gReceivedAt != 0; })) {
            latencies.clear();
            break;
        }
        latencies.push_back(static_cast<double>(gReceivedAt - sentAt) / 1000);
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the delivery thread ends
    }
    ::close(fd);
    return latencies;
}

// The floor: receive thread -> queue -> parsing worker -> a thread per message.
class FloorListener {
public:
    FloorListener() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        timeval timeout{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(kFloorPort);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any);
        ip_mreq join{};
        ::inet_pton(AF_INET, kGroup, &join.imr_multiaddr);
        ::inet_pton(AF_INET, "127.0.0.1", &join.imr_interface);
        ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join);
        receiver_ = std::thread([this] { Receive(); });
        worker_ = std::thread([this] { Work(); });
    }

    ~FloorListener() {
        stop_ = true;
        ready_.notify_all();
        receiver_.join();
        worker_.join();
        ::close(fd_);
    }

private:
    void Receive() {
        std::vector<char> buffer(1024);
        while (!stop_) {
            const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.emplace_back(buffer.begin(), buffer.begin() + n);
            ready_.notify_one();
        }
    }

    void Work() {
        for (;;) {
            std::vector<char> datagram;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                datagram.swap(queue_.front());
                queue_.pop_front();
            }
            std::istringstream in(std::string(datagram.begin(), datagram.end()));
            boost::property_tree::ptree tree;
            boost::property_tree::read_xml(
                in, tree,
                boost::property_tree::xml_parser::trim_whitespace | boost::property_tree::xml_parser::no_comments);
            const std::string serial = tree.get<std::string>("data.serial", "");
            const std::string xml = "<data><updatedMediaNo>" + tree.get<std::string>("data.updatedMediaNo", "") +
                                    "</updatedMediaNo></data>";
            std::thread([serial, xml] { Receiver(1, kNotifyUpdatedMediaNo, xml.c_str(), nullptr); }).detach();
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::vector<char>> queue_;
    std::thread receiver_, worker_;
};

}  // namespace

int NotificationLatency() {
    orltest::MediaServer server;
    const int handle = OpenSerial(orltest::kSerialA);
    if (ORL_AddReceiver(handle, &Receiver, nullptr) != kPrnNoError) return 2;
    const std::string message = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><data><serial>") +
                                orltest::kSerialA + "</serial><updatedMediaNo>7</updatedMediaNo></data>";

    const std::vector<double> library = Latencies(kLibraryPort, message);
    std::vector<double> floor;
    {
        FloorListener listener;
        floor = Latencies(kFloorPort, message);
    }
    if (library.empty() || floor.empty()) {
        std::fprintf(stderr, "bench: a notification got no answer\n");
        return 2;
    }
    PrintFigure("datagram to receiver (median)", Median(library), Median(floor), "us", "<= 1.2x");
    // On a loaded machine the median mostly measures the wait for a free
    // processor (each message starts a thread); the fastest message shows
    // the path itself.
    PrintFigure("datagram to receiver (fastest)", *std::min_element(library.begin(), library.end()),
                *std::min_element(floor.begin(), floor.end()), "us", "");
    return 0;
}

}  // namespace bench
