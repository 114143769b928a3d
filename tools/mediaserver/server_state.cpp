#include "server_state.h"

namespace mediaserver {

namespace {
// Oldest entries go first once a log holds this many.
const std::size_t kMaxLogEntries = 10000;
}  // namespace

namespace {

// "<a>" deepLevels times, then "</a>" as often.
std::string DeepDocument(std::size_t levels) {
    std::string text;
    text.reserve(levels * 7);
    for (std::size_t i = 0; i < levels; ++i) text += "<a>";
    for (std::size_t i = 0; i < levels; ++i) text += "</a>";
    return text;
}

}  // namespace

ReplyPlan RouteOverride::Plan() const {
    ReplyPlan plan;
    plan.action = action;
    std::string generated;
    const std::string* content = &body;
    if (deepLevels > 0) {
        generated = DeepDocument(deepLevels);
        content = &generated;
    } else if (bodySize > 0) {
        generated.assign(bodySize, 'x');
        content = &generated;
    }
    if (endless) {
        plan.bytes =
            "HTTP/1.1 " + std::to_string(status) + " " + (reason.empty() ? ReasonPhrase(status) : reason) + "\r\n";
        for (const auto& h : headers) plan.bytes += h + "\r\n";
        plan.bytes += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        plan.endless = true;
    } else if (raw) {
        plan.bytes = *raw;
    } else if (chunkSize > 0) {
        plan.bytes =
            "HTTP/1.1 " + std::to_string(status) + " " + (reason.empty() ? ReasonPhrase(status) : reason) + "\r\n";
        for (const auto& h : headers) plan.bytes += h + "\r\n";
        plan.bytes += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        plan.bytes += ChunkBody(*content, chunkSize);
    } else {
        plan.bytes = BuildReply(status, "", *content, headers, reason);
    }
    plan.delayMs = delayMs;
    plan.pauseMs = pauseMs;
    plan.pieces = split;
    if (plan.pieces.empty() && pieceSize > 0) {
        for (std::size_t pos = 0; pos < plan.bytes.size(); pos += pieceSize) plan.pieces.push_back(pieceSize);
    }
    return plan;
}

boost::optional<RouteOverride> ServerState::TakeOverride(const HttpRequest& request) {
    for (std::size_t i = overrides.size(); i-- > 0;) {
        RouteOverride& o = overrides[i];
        if (o.path != request.path) continue;
        if (!o.method.empty() && o.method != request.method) continue;
        if (o.query && *o.query != request.query) continue;
        RouteOverride taken = o;
        if (o.times > 0 && --o.times == 0) overrides.erase(overrides.begin() + static_cast<std::ptrdiff_t>(i));
        return taken;
    }
    return boost::none;
}

void ServerState::Record(const HttpRequest& request) {
    if (requests.size() >= kMaxLogEntries) requests.pop_front();
    requests.push_back(request);
}

void ServerState::Record(const LoggedDatagram& datagram) {
    if (datagrams.size() >= kMaxLogEntries) datagrams.pop_front();
    datagrams.push_back(datagram);
}

}  // namespace mediaserver
