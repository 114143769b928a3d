#pragma once
// Helpers of the monitoring tests: a stand-in serving one monitorable printer
// whose serial is unique to the test process (lock semaphores are visible to
// the whole machine, so tests running side by side must not share one), and
// probes of the lock semaphore.

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <boost/filesystem.hpp>

#include "e2e/e2e_support.h"
#include "support/child_process.h"
#include "support/lock_semaphore.h"
#include "support/temp_folder.h"

namespace e2e {

class MonitoringServer {
public:
    MonitoringServer() : serial_("MON" + std::to_string(orltest::CurrentPid())), dir_("orl-mon") {
        boost::filesystem::create_directories(dir_.Root() / "printers" / serial_);
        std::ofstream(dir_.Path("printers.json"))
            << "{\"printers\":[{\"queueName\":\"Q-" << serial_ << "\",\"IP\":\"192.168.10.99\",\"serial\":\"" << serial_
            << "\",\"modelName\":\"VX-240\",\"firm\":\"2.14.0\",\"attributes\":32}]}";
        server_.reset(new orltest::MediaServer(Options(true)));
    }

    orltest::MediaServer& Server() { return *server_; }
    const std::string& Serial() const { return serial_; }
    std::string AttributesPath() const { return "/api/v1/printers/" + serial_ + "/attributes"; }

    // Another stand-in on the same data, without discovery: a second process
    // that can hold the lock semaphore.
    std::unique_ptr<orltest::MediaServer> StartHolder() const {
        return std::unique_ptr<orltest::MediaServer>(new orltest::MediaServer(Options(false)));
    }

    // Stops the stand-in: from now on the printer's server cannot be reached.
    void StopServer() { server_.reset(); }

    // Scripts the next `times` attribute replies (0: until cleared).
    void ScriptAttributes(int status, const std::string& body, int times) {
        orltest::RouteReply reply;
        reply.status = status;
        reply.body = body;
        reply.times = times;
        server_->OverrideRoute(AttributesPath(), reply);
    }

    // Attribute requests the stand-in has received since its log was cleared.
    int AttributeRequests() {
        int n = 0;
        for (const orltest::LoggedRequest& r : server_->RequestLog())
            if (r.path == AttributesPath()) ++n;
        return n;
    }

    // Waits (at most 10 s) until at least n attribute requests have arrived.
    bool WaitForAttributeRequests(int n) {
        for (int i = 0; i < 1000; ++i) {
            if (AttributeRequests() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    int Open() { return ORL_Open(serial_.c_str(), kOpenTypeSerial); }

    // The POSIX name of the printer's lock semaphore.
    std::string SemaphoreName() const { return "/Global\\VornAPILock_" + serial_; }

    // Whether the printer's lock semaphore exists.
    bool SemaphoreExists() const { return orltest::LockSemaphoreExists(serial_); }

private:
    orltest::MediaServerOptions Options(bool discovery) const {
        orltest::MediaServerOptions options;
        options.dataDir = dir_.Root().string();
        options.discovery = discovery;
        return options;
    }

    const std::string serial_;
    const orltest::TempFolder dir_;  // the stand-in's data; outlives the stand-in
    std::unique_ptr<orltest::MediaServer> server_;
};

// Runs one monitoring call on a thread of its own.
inline std::future<int> CallAsync(int (*call)(int), int handle) { return std::async(std::launch::async, call, handle); }

inline bool Finished(std::future<int>& f, int waitMs = 0) {
    return f.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
}

}  // namespace e2e
