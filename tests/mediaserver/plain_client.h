#pragma once
// A plain client for the stand-in's own tests: raw HTTP over Boost.Asio and
// UDP multicast sockets, nothing of the library.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/write.hpp>

#include <string>

#include "support/test_socket.h"

namespace plain {

namespace asio = boost::asio;

struct Reply {
    std::string raw;  // every byte received until the server closed
    int status = 0;
    std::string headers;  // header lines (CR LF each), without the status line and blank line
    std::string body;

    std::string Header(const std::string& name) const;
};

inline Reply Parse(const std::string& raw) {
    Reply r;
    r.raw = raw;
    std::size_t lineEnd = raw.find("\r\n");
    std::size_t headEnd = raw.find("\r\n\r\n");
    if (lineEnd == std::string::npos || headEnd == std::string::npos) return r;
    std::size_t sp = raw.find(' ');
    if (sp != std::string::npos && sp < lineEnd) r.status = std::atoi(raw.c_str() + sp + 1);
    r.headers = raw.substr(lineEnd + 2, headEnd + 2 - (lineEnd + 2));
    r.body = raw.substr(headEnd + 4);
    return r;
}

inline std::string Reply::Header(const std::string& name) const {
    std::size_t pos = 0;
    while (pos < headers.size()) {
        std::size_t end = headers.find("\r\n", pos);
        const std::string line = headers.substr(pos, end - pos);
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            std::size_t v = line.find_first_not_of(' ', name.size() + 1);
            return v == std::string::npos ? std::string() : line.substr(v);
        }
        pos = end + 2;
    }
    return std::string();
}

// Sends bytes on a fresh connection (then ends the sending side when
// halfClose) and reads until the server closes.
inline std::string Exchange(int port, const std::string& request, bool halfClose = false) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)));
    asio::write(s, asio::buffer(request));
    if (halfClose) s.shutdown(asio::ip::tcp::socket::shutdown_send);
    std::string out;
    char buf[8192];
    boost::system::error_code ec;
    while (!ec) {
        std::size_t n = s.read_some(asio::buffer(buf), ec);
        out.append(buf, n);
    }
    return out;
}

// A GET as the library sends it (token header included when token is set).
inline std::string GetRequest(const std::string& target, const std::string* token) {
    std::string r = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: TVC/1.0\r\n";
    if (token) r += "X-KorvanSetupAgent-Token: " + *token + "\r\n";
    return r + "Connection: close\r\n\r\n";
}

inline Reply Get(int port, const std::string& target, const std::string& token = "") {
    return Parse(Exchange(port, GetRequest(target, &token)));
}

// A multipart upload of bytes as a file part named "file".
inline std::string UploadRequest(int port, const std::string& fileName, const std::string& bytes,
                                 const std::string& token = "") {
    const std::string boundary = "----------0123456789";
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
                       "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + boundary +
                       "--\r\n\r\n";
    return "POST /api/v1/server/parse HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAccept: */*\r\nConnection: Keep-alive\r\nKeep-alive: 60\r\nUser-Agent: TVC/1.0\r\n"
           "X-KorvanSetupAgent-Token: " +
           token + "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// True when the socket becomes readable within ms.
inline bool Readable(orltest::NativeSocket s, int ms) {
    pollfd p = {s, POLLIN, 0};
    return orltest::PollSockets(&p, 1, ms) > 0;
}

// A UDP socket joined to group, bound to port with address reuse.
inline void JoinGroup(asio::ip::udp::socket& s, const char* group, unsigned short port) {
    s.open(asio::ip::udp::v4());
    s.set_option(asio::ip::udp::socket::reuse_address(true));
    s.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), port));
    s.set_option(asio::ip::multicast::join_group(asio::ip::make_address_v4(group)));
}

// Receives one datagram within ms; false when none came.
inline bool ReceiveWithin(asio::ip::udp::socket& s, int ms, std::string& data,
                          asio::ip::udp::endpoint* from = nullptr) {
    if (!Readable(s.native_handle(), ms)) return false;
    char buf[65536];
    asio::ip::udp::endpoint sender;
    std::size_t n = s.receive_from(asio::buffer(buf), sender);
    data.assign(buf, n);
    if (from) *from = sender;
    return true;
}

}  // namespace plain
