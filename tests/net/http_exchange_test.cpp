#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>

#include "net/http_exchange.h"
#include "support/scripted_tcp_server.h"

namespace {

using boost::asio::ip::tcp;
using http_detail::ExchangeLimits;
using http_detail::ExchangeReply;
using http_detail::ReplyEnd;
using orltest::Script;
using orltest::ScriptedTcpServer;
using std::chrono::milliseconds;

struct Outcome {
    int result;
    std::string body;
};

ExchangeLimits Limits(milliseconds deadline, std::size_t maxBytes = http_detail::kMaxReplyBytes) {
    return ExchangeLimits{deadline, maxBytes};
}

// One exchange of a small request with a server playing `script`.
Outcome Exchange(Script script, ReplyEnd end, const ExchangeLimits& limits) {
    ScriptedTcpServer server;
    server.Add(std::move(script));
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), server.Port()));
    std::string headers, body;
    int result = ExchangeReply(socket, "GET / HTTP/1.1\r\n\r\n", headers, body, end, limits);
    return {result, body};
}

}  // namespace

TEST(HttpExchange, SilentServerGives503AtTheDeadline) {
    const ExchangeLimits limits = Limits(milliseconds(200));
    // Nothing at all, then a reply that stops half-way without closing.
    EXPECT_EQ(Exchange(Script().KeepOpen(), ReplyEnd::kStreamEnd, limits).result, 503);
    EXPECT_EQ(Exchange(Script().Send("HTTP/1.1 200 OK\r\n\r\nab").KeepOpen(), ReplyEnd::kStreamEnd, limits).result,
              503);
    EXPECT_EQ(Exchange(Script().Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab").KeepOpen(),
                       ReplyEnd::kDeclaredEnd, limits)
                  .result,
              503);
}

TEST(HttpExchange, PausesWithinTheDeadlineAreWaitedFor) {
    Outcome outcome = Exchange(Script().Send("HTTP/1.1 200 OK\r\n\r\nab").Pause(milliseconds(100)).Send("cd"),
                               ReplyEnd::kStreamEnd, Limits(milliseconds(5000)));
    EXPECT_EQ(outcome.result, 200);
    EXPECT_EQ(outcome.body, "abcd");
}

// A reply that never falls silent still ends at the deadline: every byte
// used to reset the only limit there was.
TEST(HttpExchange, TrickleEndsAtTheDeadline) {
    const std::string reply = "HTTP/1.1 200 OK\r\n\r\n" + std::string(400, 'x');
    for (ReplyEnd end : {ReplyEnd::kStreamEnd, ReplyEnd::kDeclaredEnd}) {
        EXPECT_EQ(Exchange(Script().SendInPieces(reply, 1, milliseconds(20)), end, Limits(milliseconds(300))).result,
                  503);
    }
}

TEST(HttpExchange, ReplySizeCap) {
    const std::size_t cap = 100000;
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    struct Case {
        const char* name;
        std::string reply;
        int result;
    };
    const Case cases[] = {
        {"exactly the cap", head + std::string(cap - head.size(), 'a'), 200},
        {"one byte more", head + std::string(cap - head.size() + 1, 'a'), 503},
        {"far more", head + std::string(10 * cap, 'a'), 503},
        {"status line alone beyond the cap", "HTTP/1.1 200 " + std::string(cap, 'O'), 503},
        {"a 404 is not read on", "HTTP/1.1 404 Not Found\r\n\r\n" + std::string(2 * cap, 'a'), 404},
    };
    for (const Case& c : cases) {
        Outcome outcome = Exchange(Script().Send(c.reply), ReplyEnd::kStreamEnd, Limits(milliseconds(10000), cap));
        EXPECT_EQ(outcome.result, c.result) << c.name;
        if (c.result == 200) {
            EXPECT_EQ(outcome.body.size(), cap - head.size()) << c.name;
        }
    }
}

// An endless chunked body ends at the cap, long before the deadline.
TEST(HttpExchange, EndlessChunkedBodyEndsAtTheCap) {
    std::string chunks;
    for (int i = 0; i < 2000; ++i) chunks += "100\r\n" + std::string(256, 'z') + "\r\n";
    Script script;
    script.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (int i = 0; i < 10; ++i) script.Send(chunks);
    script.KeepOpen();
    EXPECT_EQ(Exchange(std::move(script), ReplyEnd::kDeclaredEnd, Limits(milliseconds(60000), 1 << 20)).result, 503);
}

TEST(HttpExchange, ClosedSocketGivesMinusOne) {
    boost::asio::io_context io;
    tcp::socket socket(io);
    std::string headers, body;
    EXPECT_EQ(
        ExchangeReply(socket, "GET / HTTP/1.1\r\n\r\n", headers, body, ReplyEnd::kStreamEnd, Limits(milliseconds(100))),
        -1);
}
