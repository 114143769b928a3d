#pragma once
// The control interface: JSON commands on a second port of 127.0.0.1 through
// which tests and the demo script the stand-in (commands in README.md).
#include "http_message.h"
#include "lock_semaphores.h"
#include "media_store.h"
#include "server_state.h"
#include "udp_endpoints.h"

#include <picojson.h>
#include <boost/asio/io_context.hpp>

namespace mediaserver {

class ControlApi {
public:
    ControlApi(boost::asio::io_context& io, MediaStore& store, ServerState& state, Notifier& notifier)
        : io_(io), store_(store), state_(state), notifier_(notifier) {}

    void SetPorts(unsigned short http, unsigned short control) {
        httpPort_ = http;
        controlPort_ = control;
    }

    // POST with a JSON object {"cmd": ..., ...}; answers {"ok":true,...} or
    // {"ok":false,"error":...} with status 400.
    ReplyPlan Handle(const HttpRequest& request);

private:
    // Each fills reply members and returns "" or an error text.
    std::string Run(const picojson::object& command, picojson::object& reply);
    std::string Log(picojson::object& reply);
    std::string Override(const picojson::object& command);
    std::string SetAttributes(const picojson::object& command);
    std::string SetDocument(const picojson::object& command);
    std::string Notify(const picojson::object& command);
    std::string NotifyRaw(const picojson::object& command);
    std::string NotifyFlood(const picojson::object& command, picojson::object& reply);
    std::string SetDiscovery(const picojson::object& command);
    std::string Lock(const std::string& cmd, const picojson::object& command);

    boost::asio::io_context& io_;
    MediaStore& store_;
    ServerState& state_;
    Notifier& notifier_;
    LockHandles locks_;
    unsigned short httpPort_ = 0;
    unsigned short controlPort_ = 0;
};

}  // namespace mediaserver
