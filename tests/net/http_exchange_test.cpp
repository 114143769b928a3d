#include <chrono>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>

#include "net/http_exchange.h"
#include "support/scripted_tcp_server.h"

namespace {

using boost::asio::ip::tcp;
using http_detail::ExchangeReply;
using http_detail::ReplyEnd;
using orltest::Script;
using orltest::ScriptedTcpServer;

struct Outcome {
    int result;
    std::string body;
};

// One exchange of a small request with a server playing `script`.
Outcome Exchange(Script script, ReplyEnd end, std::chrono::milliseconds idleLimit) {
    ScriptedTcpServer server;
    server.Add(std::move(script));
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), server.Port()));
    boost::asio::streambuf request;
    std::ostream(&request) << "GET / HTTP/1.1\r\n\r\n";
    std::ostringstream headers, body;
    int result = ExchangeReply(socket, request, headers, body, end, idleLimit);
    return {result, body.str()};
}

}  // namespace

TEST(HttpExchange, SilentServerGives503AfterTheIdleLimit) {
    const std::chrono::milliseconds limit(200);
    // Nothing at all, then a reply that stops half-way without closing.
    EXPECT_EQ(Exchange(Script().KeepOpen(), ReplyEnd::kStreamEnd, limit).result, 503);
    EXPECT_EQ(Exchange(Script().Send("HTTP/1.1 200 OK\r\n\r\nab").KeepOpen(), ReplyEnd::kStreamEnd, limit).result, 503);
    EXPECT_EQ(Exchange(Script().Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab").KeepOpen(),
                       ReplyEnd::kDeclaredEnd, limit)
                  .result,
              503);
}

TEST(HttpExchange, PausesShorterThanTheIdleLimitAreWaitedFor) {
    Outcome outcome =
        Exchange(Script().Send("HTTP/1.1 200 OK\r\n\r\nab").Pause(std::chrono::milliseconds(100)).Send("cd"),
                 ReplyEnd::kStreamEnd, std::chrono::milliseconds(2000));
    EXPECT_EQ(outcome.result, 200);
    EXPECT_EQ(outcome.body, "abcd");
}

TEST(HttpExchange, ClosedSocketGivesMinusOne) {
    boost::asio::io_context io;
    tcp::socket socket(io);
    boost::asio::streambuf request;
    std::ostream(&request) << "GET / HTTP/1.1\r\n\r\n";
    std::ostringstream headers, body;
    EXPECT_EQ(ExchangeReply(socket, request, headers, body, ReplyEnd::kStreamEnd, std::chrono::milliseconds(100)), -1);
    EXPECT_EQ(request.size(), 18u);
}
