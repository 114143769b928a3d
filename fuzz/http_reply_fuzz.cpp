// A server's reply as the HTTP exchange reads it.  The first byte chooses
// where the reply ends (at the stream's end, or where it declares) and the
// size cap; the rest is sent by the "server" end of a socket pair, which
// then closes.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "fuzz_target.h"
#include "net/http_exchange.h"

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t kMaxInput = 64 * 1024;  // fits the socket pair's buffer
    if (size == 0 || size > kMaxInput) return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    int buffer = 4 * static_cast<int>(kMaxInput);
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    const bool sent = WriteAll(fds[1], reinterpret_cast<const char*>(data) + 1, size - 1);
    ::shutdown(fds[1], SHUT_WR);

    if (sent) {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        boost::system::error_code error;
        socket.assign(boost::asio::ip::tcp::v4(), fds[0], error);
        if (!error) {
            fds[0] = -1;  // the socket owns it now
            const http_detail::ReplyEnd end =
                (data[0] & 1) ? http_detail::ReplyEnd::kDeclaredEnd : http_detail::ReplyEnd::kStreamEnd;
            const http_detail::ExchangeLimits limits{std::chrono::milliseconds(2000),
                                                     static_cast<std::size_t>(data[0] >> 1) * 512 + 16};
            std::string headers, body;
            const int result = http_detail::ExchangeReply(socket, "GET / HTTP/1.1\r\n\r\n", headers, body, end, limits);
            if (result < 0 || (result != 200 && result != 503 && (!headers.empty() || !body.empty())))
                __builtin_trap();  // outputs only with 200 (or a 503 cut while decoding)
            if (body.size() > size) __builtin_trap();
        }
    }
    if (fds[0] >= 0) ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}

std::vector<std::string> GeneratedInputs() {
    std::string chunks = "\x01HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    while (chunks.size() < 60000) chunks += "1\r\nx\r\n";
    return {chunks};
}
