#pragma once
// The scriptable state of the stand-in: request logs, reply overrides, the
// discovery script and the token it expects.  Only the io_context's thread
// touches it, so it needs no lock.
#include "http_message.h"

#include <boost/optional.hpp>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace mediaserver {

// A scripted reply for the requests of one path.
struct RouteOverride {
    std::string path;                    // exact, without query
    std::string method;                  // empty: any
    boost::optional<std::string> query;  // exact text after '?'; unset: any
    int times = 0;                       // requests left; 0: until cleared

    ReplyPlan::Action action = ReplyPlan::kSend;
    int status = 200;
    std::string reason;
    std::vector<std::string> headers;
    std::string body;
    boost::optional<std::string> raw;  // exact reply bytes
    std::size_t chunkSize = 0;         // > 0: chunked body
    int delayMs = 0;
    std::vector<std::size_t> split;
    std::size_t pieceSize = 0;
    int pauseMs = 0;
    // Faults: a body of deepLevels nested elements, or of bodySize bytes,
    // in place of `body`; an endless chunked body after the head.
    std::size_t deepLevels = 0;
    std::size_t bodySize = 0;
    bool endless = false;

    ReplyPlan Plan() const;
};

struct DiscoveryScript {
    enum Mode { kNormal, kRaw, kNone };
    Mode mode = kNormal;
    std::string version = "1.1.0";
    bool omitVersion = false;
    boost::optional<long long> port;  // unset: the HTTP port
    std::string raw;
    int delayMs = 0;
};

struct LoggedDatagram {
    std::string peer;
    std::string data;
};

struct ServerState {
    std::string token;  // expected "X-KorvanSetupAgent-Token"
    std::deque<HttpRequest> requests;
    std::deque<LoggedDatagram> datagrams;
    std::vector<RouteOverride> overrides;
    DiscoveryScript discovery;

    // The newest override matching the request, counted down; none when no
    // override matches.
    boost::optional<RouteOverride> TakeOverride(const HttpRequest& request);

    void Record(const HttpRequest& request);
    void Record(const LoggedDatagram& datagram);
};

}  // namespace mediaserver
