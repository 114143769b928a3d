#pragma once
// Reading one HTTP reply on a connected socket: the worker behind
// HttpReceiver's requests.  Internal to the net folder (and its tests).
#include <chrono>
#include <cstddef>
#include <string>

#include <boost/asio/ip/tcp.hpp>

namespace http_detail {

// Where a reply with status 200 is taken to end.
enum class ReplyEnd {
    kStreamEnd,    // when the server closes the connection (requests asking "Connection: close")
    kDeclaredEnd,  // at the last chunk or after Content-Length bytes, or at the stream's end if sooner
};

// Bounds on one exchange, so that no server can hold a caller for ever or
// make it hold an endless reply.
struct ExchangeLimits {
    // From the connection to the end of the reply.
    std::chrono::milliseconds deadline;
    // Bytes of the reply as received (status line, header block, body with
    // its chunk framing).
    std::size_t maxReplyBytes;
};

inline constexpr std::chrono::milliseconds kExchangeDeadline{60000};
inline constexpr std::size_t kMaxReplyBytes = std::size_t(32) << 20;

// The limits every exchange of HttpReceiver uses: the two constants above
// unless a test has set others.
ExchangeLimits CurrentLimits();
// For tests: replaces the limits (process-wide); ResetLimitsForTests restores them.
void SetLimitsForTests(const ExchangeLimits& limits);
void ResetLimitsForTests();

// Sends the whole request, reads the reply and, for status 200, stores its
// header lines (each with its CR LF, then one more LF) in `headers` and its
// body (chunked bodies decoded) in `body`: the reply's own buffer, moved,
// not copied.  Returns 200, the reply's other status, 400 for an unreadable
// status line, 503 for a failure while sending or receiving, a reply longer
// than maxReplyBytes or one not complete by the deadline, -1 when the socket
// is not open.  After a 503 the strings may hold what was decoded before the
// failure; otherwise they are left empty unless the result is 200.  Never
// throws.
int ExchangeReply(boost::asio::ip::tcp::socket& socket, const std::string& request, std::string& headers,
                  std::string& body, ReplyEnd end, const ExchangeLimits& limits);

}  // namespace http_detail
