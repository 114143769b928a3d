#include "net/http_receiver.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/filesystem/operations.hpp>

#include "net/http_request_text.h"
#include "platform/file_path.h"
#include "platform/socket.h"

using boost::asio::ip::tcp;

namespace {

const int kGetNoServer = -1;
const int kPostNoServer = 503;
const int kPostFileUnreadable = 404;

// The header and parameter that name an attachment, as lower-case text.
const std::string kDispositionKey = "content-disposition:";
const std::string kAttachmentKey = "attachment; filename=";

bool IsValidPort(int port) { return port >= 1 && port <= 65535; }

// Where the sockets of numeric connections are registered.  It is never run
// (every wait is a poll on the caller's thread), and never destroyed, so a
// request on another thread at exit still finds it.
boost::asio::io_context& SocketHost() {
    static boost::asio::io_context* const io = new boost::asio::io_context();
    return *io;
}

// Writes the outputs of a string exchange to the caller's streams: on 200,
// and after a 503 that came while the body was decoded.
int WriteOut(int result, const std::string& headerText, const std::string& bodyText, std::ostream& headers,
             std::ostream& body) {
    headers.write(headerText.data(), static_cast<std::streamsize>(headerText.size()));
    body.write(bodyText.data(), static_cast<std::streamsize>(bodyText.size()));
    return result;
}

bool IsTrimmedSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

HttpReceiver::HttpReceiver() = default;
HttpReceiver::~HttpReceiver() = default;

int HttpReceiver::Get(const std::string& host, int port, const std::string& path,
                      const std::map<std::string, std::string>& query, std::ostream& headers, std::ostream& body) {
    std::string headerText;
    std::string bodyText;
    const int result = Get(host, port, path, query, headerText, bodyText);
    try {
        return WriteOut(result, headerText, bodyText, headers, body);
    } catch (...) {
        return kGetNoServer;
    }
}

int HttpReceiver::Get(const std::string& host, int port, const std::string& path,
                      const std::map<std::string, std::string>& query, std::string& headers, std::string& body) {
    const std::string queryText = http_detail::QueryText(query);
    try {
        const std::string request = http_detail::GetRequestText(host, path, queryText);
        if (!IsValidPort(port)) return kGetNoServer;
        return ConnectAndExchange(host, port, request, headers, body, http_detail::ReplyEnd::kStreamEnd, kGetNoServer);
    } catch (...) {
        return kGetNoServer;
    }
}

int HttpReceiver::PostFile(const std::string& host, int port, const boost::filesystem::path& file,
                           const std::map<std::string, std::string>& fields, std::ostream& headers,
                           std::ostream& body) {
    // Client paths may use "\" as separator; the file is named and opened
    // through the form with "/", in the file functions' code page.
    const std::string generic = platform::FileOpenText(file);
    const boost::filesystem::path path(platform::PathFromUtf8(platform::PathToUtf8(file)));
    const std::string fileName = platform::FileOpenText(path.filename());

    // Only a regular file is read: a directory cannot be, and a FIFO or a
    // device would block the open or never end.
    boost::system::error_code statusError;
    if (!boost::filesystem::is_regular_file(boost::filesystem::status(path, statusError))) return kPostFileUnreadable;
    std::ifstream in(generic, std::ios::binary);
    if (!in) return kPostFileUnreadable;
    const std::uintmax_t size = boost::filesystem::file_size(path);  // throws filesystem_error when unreadable

    try {
        // The file's bytes are read straight into the request, between the
        // multipart head and tail.
        const std::string head = http_detail::MultipartHead(fields, fileName);
        const std::string tail = http_detail::MultipartTail();
        std::string content;
        content.reserve(static_cast<std::size_t>(size));
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return kPostFileUnreadable;
        in.close();

        // The length counts the bytes actually read, so that it matches the
        // body even when the file changed after its size was taken.
        const std::uint64_t length = head.size() + content.size() + tail.size();
        std::string request = http_detail::PostHeaderText(host, port, length);
        request.reserve(request.size() + length);
        request += head;
        request += content;
        request += tail;
        std::string().swap(content);
        if (!IsValidPort(port)) return kPostNoServer;

        std::string headerText;
        std::string bodyText;
        const int result = ConnectAndExchange(host, port, request, headerText, bodyText,
                                              http_detail::ReplyEnd::kDeclaredEnd, kPostNoServer);
        return WriteOut(result, headerText, bodyText, headers, body);
    } catch (...) {
        return kPostNoServer;
    }
}

int HttpReceiver::GetAttachmentFileName(const std::string& headerText, std::string& fileName) {
    std::size_t pos = 0;
    while (pos < headerText.size()) {
        std::size_t lf = headerText.find('\n', pos);
        std::size_t end = lf == std::string::npos ? headerText.size() : lf;
        const std::string line = headerText.substr(pos, end - pos);
        pos = lf == std::string::npos ? headerText.size() : lf + 1;

        if (line == "\r") return -1;
        std::string lower = line;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        std::size_t disposition = lower.find(kDispositionKey);
        if (disposition == std::string::npos) continue;
        std::size_t attachment = lower.find(kAttachmentKey, disposition);
        if (attachment == std::string::npos) continue;

        std::size_t first = attachment + kAttachmentKey.size();
        std::size_t last = line.size();
        while (first < last && IsTrimmedSpace(line[first])) ++first;
        while (last > first && IsTrimmedSpace(line[last - 1])) --last;
        fileName = line.substr(first, last - first);
        return 0;
    }
    return -1;
}

int HttpReceiver::ConnectAndExchange(const std::string& host, int port, const std::string& request,
                                     std::string& headers, std::string& body, http_detail::ReplyEnd end,
                                     int failResult) {
    boost::system::error_code error;
    const boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
    if (error) return ResolveAndExchange(host, port, request, headers, body, end, failResult);

    // A numeric address: a non-blocking connect, waited for with a poll.
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    tcp::socket socket(SocketHost());
    socket.open(endpoint.protocol(), error);
    if (error) return failResult;
    platform::SetNoInherit(socket.native_handle());
    socket.non_blocking(true, error);
    if (error) return failResult;
    const platform::ConnectStart start =
        platform::StartConnect(socket.native_handle(), endpoint.data(), endpoint.size());
    if (start == platform::ConnectStart::kFailed) return failResult;
    if (start == platform::ConnectStart::kPending &&
        !platform::FinishConnect(socket.native_handle(), kConnectTimeoutSeconds * 1000))
        return failResult;
    return Exchange(socket, request, headers, body, end);
}

int HttpReceiver::ResolveAndExchange(const std::string& host, int port, const std::string& request,
                                     std::string& headers, std::string& body, http_detail::ReplyEnd end,
                                     int failResult) {
    int result = failResult;
    boost::asio::io_context io;
    tcp::resolver resolver(io);
    tcp::socket socket(io);
    boost::asio::steady_timer deadline(io);

    resolver.async_resolve(host, std::to_string(port), tcp::resolver::address_configured,
                           [&](const boost::system::error_code& error, const tcp::resolver::results_type& endpoints) {
                               OnResolve(error, endpoints, socket, deadline, result, request, headers, body, end);
                           });
    deadline.expires_after(std::chrono::seconds(kConnectTimeoutSeconds));
    deadline.async_wait([&](const boost::system::error_code& error) { OnTimeout(error, resolver, socket); });
    io.run();
    return result;
}

void HttpReceiver::OnResolve(const boost::system::error_code& error, const tcp::resolver::results_type& endpoints,
                             tcp::socket& socket, boost::asio::steady_timer& deadline, int& result,
                             const std::string& request, std::string& headers, std::string& body,
                             http_detail::ReplyEnd end) {
    // A resolve that finished just as the deadline passed does not start a
    // connect that the deadline could no longer stop.
    if (error || deadline.expiry() <= boost::asio::steady_timer::clock_type::now()) {
        deadline.cancel();
        return;
    }
    boost::asio::async_connect(socket, endpoints,
                               [&socket, &deadline, &result, &request, &headers, &body, end](
                                   const boost::system::error_code& connectError, const tcp::endpoint&) {
                                   OnConnect(connectError, deadline, result, socket, request, headers, body, end);
                               });
}

void HttpReceiver::OnConnect(const boost::system::error_code& error, boost::asio::steady_timer& deadline, int& result,
                             tcp::socket& socket, const std::string& request, std::string& headers, std::string& body,
                             http_detail::ReplyEnd end) {
    deadline.cancel();
    if (error) return;
    platform::SetNoInherit(socket.native_handle());
    result = Exchange(socket, request, headers, body, end);
}

void HttpReceiver::OnTimeout(const boost::system::error_code& error, tcp::resolver& resolver, tcp::socket& socket) {
    if (error == boost::asio::error::operation_aborted) return;
    resolver.cancel();
    boost::system::error_code ignored;
    socket.close(ignored);
}

int HttpReceiver::Exchange(tcp::socket& socket, const std::string& request, std::string& headers, std::string& body,
                           http_detail::ReplyEnd end) {
    return http_detail::ExchangeReply(socket, request, headers, body, end, http_detail::CurrentLimits());
}
