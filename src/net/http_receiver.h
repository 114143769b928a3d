#pragma once
#include <map>
#include <ostream>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "net/http_exchange.h"

// The HTTP/1.1 client of the media-settings server.  Stateless: create one on
// the stack per request.  Every request opens its own TCP connection on the
// caller's thread; calls on different threads share nothing.
//
// Results ("HTTP result"): the reply's status (200 success, others as
// received), 400 for an unreadable status line, 503 for a failure while
// sending or reading (also a reply longer than http_detail::kMaxReplyBytes,
// or one not complete within http_detail::kExchangeDeadline of the
// connection), and as noted per call.  The outputs are written only when
// the result is 200.
class HttpReceiver {
public:
    // Bound for making the connection (name resolution included).
    static constexpr int kConnectTimeoutSeconds = 5;

    HttpReceiver();
    virtual ~HttpReceiver();

    // GET path (plus "?key=value&..." from `query`, ascending key order, sent
    // unescaped) from host:port with "Connection: close"; the reply is read to
    // the end of the stream.  -1 when no connection was made within
    // kConnectTimeoutSeconds (also for a port outside 1..65535).  A numeric
    // host is connected to directly; any other is resolved first.  Running
    // out of memory while building the request text throws std::bad_alloc;
    // nothing else escapes.
    int Get(const std::string& host, int port, const std::string& path, const std::map<std::string, std::string>& query,
            std::ostream& headers, std::ostream& body);
    // The same, handing over the header text and the body as strings (the
    // body is the buffer the reply was read into).
    int Get(const std::string& host, int port, const std::string& path, const std::map<std::string, std::string>& query,
            std::string& headers, std::string& body);

    // Multipart POST of `file` (with the form `fields`, in map order) to
    // /api/v1/server/parse on host:port.  `file` is taken in its native narrow
    // form, which is the UTF-8 file name: build it from UTF-8 text, not from a
    // wide string.  404 when the file cannot be opened for reading (missing,
    // a directory, not a regular file), with no connection made; 503 when no
    // connection was made within kConnectTimeoutSeconds.  The reply ends where
    // it declares its end (Content-Length, last chunk) or where the server
    // closes, whichever comes first.  Throws
    // boost::filesystem::filesystem_error when the file's size cannot be read.
    int PostFile(const std::string& host, int port, const boost::filesystem::path& file,
                 const std::map<std::string, std::string>& fields, std::ostream& headers, std::ostream& body);

    // Finds, in header text as Get leaves it, the first line holding
    // "Content-Disposition:" and after it "attachment; filename=" (letter case
    // ignored) and stores the rest of that line, trimmed, in fileName (quotes
    // and further parameters kept).  A line of CR alone ends the search.
    // 0 when found; -1 when not, fileName unchanged.
    int GetAttachmentFileName(const std::string& headerText, std::string& fileName);

private:
    // Connects (under kConnectTimeoutSeconds), then runs the exchange;
    // returns `failResult` when no connection was made.
    static int ConnectAndExchange(const std::string& host, int port, const std::string& request, std::string& headers,
                                  std::string& body, http_detail::ReplyEnd end, int failResult);
    // A host that is no numeric address: resolved and connected on a private
    // I/O service run on the caller's thread, under the same deadline.
    static int ResolveAndExchange(const std::string& host, int port, const std::string& request, std::string& headers,
                                  std::string& body, http_detail::ReplyEnd end, int failResult);

    static void OnResolve(const boost::system::error_code& error,
                          const boost::asio::ip::tcp::resolver::results_type& endpoints,
                          boost::asio::ip::tcp::socket& socket, boost::asio::steady_timer& deadline, int& result,
                          const std::string& request, std::string& headers, std::string& body,
                          http_detail::ReplyEnd end);
    static void OnConnect(const boost::system::error_code& error, boost::asio::steady_timer& deadline, int& result,
                          boost::asio::ip::tcp::socket& socket, const std::string& request, std::string& headers,
                          std::string& body, http_detail::ReplyEnd end);
    static void OnTimeout(const boost::system::error_code& error, boost::asio::ip::tcp::resolver& resolver,
                          boost::asio::ip::tcp::socket& socket);

    // Sends the request and reads the reply (see http_detail::ExchangeReply).
    static int Exchange(boost::asio::ip::tcp::socket& socket, const std::string& request, std::string& headers,
                        std::string& body, http_detail::ReplyEnd end);
};
