#pragma once
// A small HTTP/1.1 server on 127.0.0.1: one request per connection, then the
// reply its handler plans, then the connection is closed.  Runs on the
// caller's io_context; all handlers run on the thread that runs it.
#include "http_message.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>

namespace mediaserver {

class HttpServer {
public:
    using Handler = std::function<ReplyPlan(const HttpRequest&)>;
    // Called with every request received, whole or not (may be empty).
    using Recorder = std::function<void(const HttpRequest&)>;
    // Called with every request that gets a reply plan (the server's own
    // error replies included), just before the plan is carried out.
    using Reporter = std::function<void(const HttpRequest&, const ReplyPlan&)>;

    // Listens on 127.0.0.1:port (0: a free port).  Throws boost::system::system_error.
    HttpServer(boost::asio::io_context& io, unsigned short port, Handler handler, Recorder recorder = Recorder(),
               Reporter reporter = Reporter());
    unsigned short Port() const;

private:
    void Accept();

    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    Handler handler_;
    Recorder recorder_;
    Reporter reporter_;
};

}  // namespace mediaserver
