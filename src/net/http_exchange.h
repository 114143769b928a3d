#pragma once
// Reading one HTTP reply on a connected socket: the worker behind
// HttpReceiver's requests.  Internal to the net folder (and its tests).
#include <chrono>
#include <ostream>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/streambuf.hpp>

namespace http_detail {

// Where a reply with status 200 is taken to end.
enum class ReplyEnd {
    kStreamEnd,    // when the server closes the connection (requests asking "Connection: close")
    kDeclaredEnd,  // at the last chunk or after Content-Length bytes, or at the stream's end if sooner
};

// Longest wait for the socket to accept or deliver a byte before the exchange gives up.
inline constexpr std::chrono::milliseconds kExchangeIdleLimit{60000};

// Sends the whole request buffer (emptying it), reads the reply and, for
// status 200, writes its header lines (each with its CR LF, then one more LF)
// to `headers` and its body (chunked bodies decoded) to `body`.  Returns 200,
// the reply's other status, 400 for an unreadable status line, 503 for a
// failure while sending or receiving (or a silence longer than idleLimit),
// -1 when the socket is not open.  Never throws.
int ExchangeReply(boost::asio::ip::tcp::socket& socket, boost::asio::streambuf& request, std::ostream& headers,
                  std::ostream& body, ReplyEnd end, std::chrono::milliseconds idleLimit);

}  // namespace http_detail
