#include "net/http_receiver.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <boost/asio/connect.hpp>
#include <boost/filesystem/operations.hpp>

#include "net/close_on_exec.h"
#include "net/http_request_text.h"
#include "platform/file_path.h"

using boost::asio::ip::tcp;

namespace {

const int kGetNoServer = -1;
const int kPostNoServer = 503;
const int kPostFileUnreadable = 404;

// The header and parameter that name an attachment, as lower-case text.
const std::string kDispositionKey = "content-disposition:";
const std::string kAttachmentKey = "attachment; filename=";

bool IsValidPort(int port) { return port >= 1 && port <= 65535; }

void WriteText(boost::asio::streambuf& buffer, const std::string& text) {
    std::size_t n = boost::asio::buffer_copy(buffer.prepare(text.size()), boost::asio::buffer(text));
    buffer.commit(n);
}

bool IsTrimmedSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

HttpReceiver::HttpReceiver() = default;
HttpReceiver::~HttpReceiver() = default;

int HttpReceiver::Get(const std::string& host, int port, const std::string& path,
                      const std::map<std::string, std::string>& query, std::ostream& headers, std::ostream& body) {
    const std::string queryText = http_detail::QueryText(query);
    try {
        boost::asio::streambuf request;
        WriteText(request, http_detail::GetRequestText(host, path, queryText));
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
    boost::filesystem::file_size(path);  // throws filesystem_error when the size cannot be read

    try {
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return kPostFileUnreadable;
        in.close();

        const std::string head = http_detail::MultipartHead(fields, fileName);
        const std::string tail = http_detail::MultipartTail();
        // The length counts the bytes actually read, so that it matches the
        // body even when the file changed after its size was taken.
        const std::uint64_t length = head.size() + content.size() + tail.size();

        boost::asio::streambuf request;
        WriteText(request, http_detail::PostHeaderText(host, port, length));
        WriteText(request, head);
        WriteText(request, content);
        WriteText(request, tail);
        std::string().swap(content);
        if (!IsValidPort(port)) return kPostNoServer;
        return ConnectAndExchange(host, port, request, headers, body, http_detail::ReplyEnd::kDeclaredEnd,
                                  kPostNoServer);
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

int HttpReceiver::ConnectAndExchange(const std::string& host, int port, boost::asio::streambuf& request,
                                     std::ostream& headers, std::ostream& body, http_detail::ReplyEnd end,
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
                             boost::asio::streambuf& request, std::ostream& headers, std::ostream& body,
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
                             tcp::socket& socket, boost::asio::streambuf& request, std::ostream& headers,
                             std::ostream& body, http_detail::ReplyEnd end) {
    deadline.cancel();
    if (error) return;
    net_detail::SetCloseOnExec(socket.native_handle());
    result = Exchange(socket, request, headers, body, end);
}

void HttpReceiver::OnTimeout(const boost::system::error_code& error, tcp::resolver& resolver, tcp::socket& socket) {
    if (error == boost::asio::error::operation_aborted) return;
    resolver.cancel();
    boost::system::error_code ignored;
    socket.close(ignored);
}

int HttpReceiver::Exchange(tcp::socket& socket, boost::asio::streambuf& request, std::ostream& headers,
                           std::ostream& body, http_detail::ReplyEnd end) {
    return http_detail::ExchangeReply(socket, request, headers, body, end, http_detail::kExchangeIdleLimit);
}
