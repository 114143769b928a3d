#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "http_test_util.h"
#include "net/access_token.h"
#include "net/http_receiver.h"
#include "support/environment.h"
#include "support/scripted_tcp_server.h"

namespace {

using orltest::Script;
using orltest::ScriptedTcpServer;
using Query = std::map<std::string, std::string>;
using std::chrono::milliseconds;

struct Reply {
    int result;
    std::string headers;
    std::string body;
};

// One GET of `path` against a server playing `script` on its first connection.
Reply Fetch(ScriptedTcpServer& server, Script script, const std::string& path = "/x", const Query& query = Query()) {
    server.Add(std::move(script));
    std::ostringstream headers, body;
    HttpReceiver receiver;
    int result = receiver.Get("127.0.0.1", server.Port(), path, query, headers, body);
    return {result, headers.str(), body.str()};
}

std::string ExpectedRequest(const std::string& target) {
    return "GET " + target +
           " HTTP/1.1\r\n"
           "Host: 127.0.0.1\r\n"
           "Accept: */*\r\n"
           "User-Agent: TVC/1.0\r\n"
           "X-KorvanSetupAgent-Token: " +
           AccessToken() +
           "\r\n"
           "Connection: close\r\n"
           "\r\n";
}

// The status line alone. A test adds one more line end to finish an empty header block.
const char kOk[] = "HTTP/1.1 200 OK\r\n";

}  // namespace

TEST(HttpGet, SendsTheRequestTextByteForByte) {
    struct Case {
        const char* path;
        Query query;
        const char* target;
    };
    const Case cases[] = {
        {"/api/v1/printers", {}, "/api/v1/printers"},
        {"/m", {{"type", "media"}, {"format", "xml"}}, "/m?format=xml&type=media"},
        {"/m", {{"bank", "3"}, {"type", "mecha"}, {"format", "xml"}}, "/m?bank=3&format=xml&type=mecha"},
        {"/m", {{"a", "x y&z=1"}}, "/m?a=x y&z=1"},
        {"/api/v1/printers/a/b?c d\xC3\xA9/media", {}, "/api/v1/printers/a/b?c d\xC3\xA9/media"},
    };
    for (const Case& c : cases) {
        ScriptedTcpServer server;
        Reply reply = Fetch(server, Script().Send(std::string(kOk) + "\r\n"), c.path, c.query);
        EXPECT_EQ(reply.result, 200) << c.target;
        EXPECT_EQ(server.Request(), ExpectedRequest(c.target));
    }
}

TEST(HttpGet, SendsTheTokenFromTheEnvironment) {
    // The token is read once per process, so this runs in a child.
    EXPECT_EXIT(
        {
            orltest::SetEnv("ORL_MDL_TOKEN", "s3cr3tT");
            bool found = false;
            {
                ScriptedTcpServer server;
                Fetch(server, Script().Send(std::string(kOk) + "\r\n"));
                found = server.Request().find("\r\nX-KorvanSetupAgent-Token: s3cr3tT\r\n") != std::string::npos;
            }
            std::exit(found ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HttpGet, UnsetTokenIsEmpty) {
    EXPECT_EXIT(
        {
            orltest::UnsetEnv("ORL_MDL_TOKEN");
            std::exit(AccessToken().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Replies whose outcome depends on the status line, the header block and the body.
struct ReplyCase {
    const char* name;
    std::string reply;
    int result;
    std::string headers;
    std::string body;
};

const ReplyCase kReplyCases[] = {
    {"closed without a byte", "", 400, "", ""},
    {"ends right after the status", "HTTP/1.1 200", 400, "", ""},
    {"not HTTP", "FTP/1.1 200 OK\r\n\r\nx", 400, "", ""},
    {"no integer status", "HTTP/1.1 OK\r\n\r\nx", 400, "", ""},
    {"status too large", "HTTP/1.1 99999999999 OK\r\n\r\nx", 400, "", ""},
    {"404 writes nothing", "HTTP/1.1 404 Not Found\r\nA: 1\r\n\r\nbody", 404, "", ""},
    {"500 as received", "HTTP/1.1 500 Oops\r\n\r\n", 500, "", ""},
    {"HTTP/1.0 accepted", "HTTP/1.0 200 OK\r\n\r\nx", 200, "\n", "x"},
    {"status line alone", "HTTP/1.1 200 OK\r\n", 200, "\n", ""},
    {"headers and body", "HTTP/1.1 200 OK\r\nA: 1\r\nB: two\r\n\r\nxyz", 200, "A: 1\r\nB: two\r\n\n", "xyz"},
    {"Content-Length not consulted", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcdef", 200,
     "Content-Length: 2\r\n\n", "abcdef"},
    {"chunked, extension and trailer",
     "HTTP/1.1 200 OK\r\ntransfer-encoding:chunked\r\n\r\n"
     "4\r\nabcd\r\na;name=value\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n",
     200, "transfer-encoding:chunked\r\n\n", "abcd0123456789"},
    {"chunk size with 0x prefix",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding:  CHUNKED \r\n\r\n0x3\r\nabc\r\n0X2\r\nde\r\n0\r\n\r\n", 200,
     "Transfer-Encoding:  CHUNKED \r\n\n", "abcde"},
    {"other transfer coding is not chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n3\r\nabc", 200,
     "Transfer-Encoding: gzip\r\n\n", "3\r\nabc"},
    {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\ng\r\nabc\r\n0\r\n", 503,
     "Transfer-Encoding: chunked\r\n\n", ""},
    {"chunk size beyond 32 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000\r\nabc\r\n", 503,
     "Transfer-Encoding: chunked\r\n\n", ""},
    {"short last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\n" + std::string(60, 'q'), 200,
     "Transfer-Encoding: chunked\r\n\n", std::string(60, 'q')},
    {"status line cut by the stream end", "HTTP/1.1 200 OK", 200, "\n", ""},
    {"status line ended by LF alone", "HTTP/1.1 200\nA: 1\r\n\r\nz", 200, "A: 1\r\n\n", "z"},
    {"signed status", "HTTP/1.1 +200 OK\r\n\r\nx", 200, "\n", "x"},
    {"negative status", "HTTP/1.1 -1 X\r\n\r\nx", 400, "", ""},
    {"negative zero status", "HTTP/1.1 -0 X\r\n\r\nx", 400, "", ""},
    {"negative 200", "HTTP/1.1 -200 X\r\n\r\nx", 400, "", ""},
    {"sign without digits", "HTTP/1.1 +OK\r\n\r\nx", 400, "", ""},
    {"version word too short", "HTTP 200 OK\r\n\r\nx", 400, "", ""},
    {"header block ends with the data", "HTTP/1.1 200 OK\r\nA: 1\r\n", 200, "A: 1\r\n\n", ""},
    {"empty line does not end the header block", "HTTP/1.1 200 OK\r\nA: 1\r\n\nB: 2\r\n\r\nx", 200,
     "A: 1\r\n\nB: 2\r\n\n", "x"},
    {"field name is the text before the colon", "HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n1\r\na\r\n0\r\n",
     200, "Transfer-Encoding : chunked\r\n\n", "1\r\na\r\n0\r\n"},
    {"chunk lines: leading blanks, CR-only and empty lines",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n \t3\r\nabc\r\n\n\r\n2\r\nde\r\n0\r\n", 200,
     "Transfer-Encoding: chunked\r\n\n", "abcde"},
    {"negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n-1\r\nc\r\n", 503,
     "Transfer-Encoding: chunked\r\n\n", "ab"},
    {"largest chunk size, few bytes", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\nFFFFFFFF\r\ncd",
     200, "Transfer-Encoding: chunked\r\n\n", "abcd"},
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class HttpGetReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(HttpGetReply, GivesResultAndStreams) {
    const ReplyCase& c = GetParam();
    ScriptedTcpServer server;
    Reply reply = Fetch(server, Script().Send(c.reply));
    EXPECT_EQ(reply.result, c.result);
    EXPECT_EQ(reply.headers, c.headers);
    EXPECT_EQ(reply.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpGetReply, ::testing::ValuesIn(kReplyCases),
                         [](const ::testing::TestParamInfo<ReplyCase>& tc) {
                             std::string name;
                             for (const char* p = tc.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(HttpGet, ReplyIsTheSameHoweverItIsSegmented) {
    const std::string plain = "HTTP/1.1 200 OK\r\nA: 1\r\nB: two\r\n\r\nxyz";
    const std::string chunked =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n3;x=y\r\nefg\r\n0\r\n\r\n";
    for (std::size_t piece : {1u, 2u, 5u, 16u}) {
        ScriptedTcpServer server;
        Reply a = Fetch(server, Script().SendInPieces(plain, piece, milliseconds(2)));
        EXPECT_EQ(a.result, 200) << piece;
        EXPECT_EQ(a.headers, "A: 1\r\nB: two\r\n\n") << piece;
        EXPECT_EQ(a.body, "xyz") << piece;

        ScriptedTcpServer server2;
        Reply b = Fetch(server2, Script().SendInPieces(chunked, piece, milliseconds(2)));
        EXPECT_EQ(b.result, 200) << piece;
        EXPECT_EQ(b.body, "abcdefg") << piece;
    }
}

TEST(HttpGet, BinaryBodyPassesUnchanged) {
    std::string bytes;
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);
    ScriptedTcpServer server;
    Reply reply = Fetch(server, Script().Send(std::string(kOk) + "\r\n" + bytes));
    EXPECT_EQ(reply.result, 200);
    EXPECT_EQ(reply.body, bytes);
}

TEST(HttpGet, RefusedPortGivesMinusOneAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream headers, body;
    EXPECT_EQ(HttpReceiver().Get("127.0.0.1", ClosedLoopbackPort(), "/x", {}, headers, body), -1);
    // Well short of the connection deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(HttpGet, PortOutOfRangeGivesMinusOneWithoutSending) {
    ScriptedTcpServer server;
    for (int port : {0, -1, 65536, 65536 + server.Port()}) {
        std::ostringstream headers, body;
        EXPECT_EQ(HttpReceiver().Get("127.0.0.1", port, "/x", {}, headers, body), -1) << port;
    }
    server.Stop();
    EXPECT_EQ(server.Accepted(), 0u);
}

TEST(HttpGet, HostThatNeverAnswersGivesMinusOneAfterTheDeadline) {
    orltest::UnansweringTcpPort silent;
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream headers, body;
    EXPECT_EQ(HttpReceiver().Get("127.0.0.1", silent.Port(), "/x", {}, headers, body), -1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(4900));
    EXPECT_LT(elapsed, std::chrono::seconds(8));
}

TEST(HttpGetConcurrency, ThreadsRunTheirOwnRequestsAtOnce) {
    const int kThreads = 6;
    std::vector<std::unique_ptr<ScriptedTcpServer>> servers;
    for (int i = 0; i < kThreads; ++i) {
        servers.push_back(std::make_unique<ScriptedTcpServer>());
        servers.back()->Add(
            Script().Send(std::string(kOk) + "\r\n").Pause(milliseconds(20)).Send("body" + std::to_string(i)));
    }
    std::vector<Reply> replies(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            std::ostringstream headers, body;
            int result = HttpReceiver().Get("127.0.0.1", servers[i]->Port(), "/x", {}, headers, body);
            replies[i] = {result, headers.str(), body.str()};
        });
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(replies[i].result, 200);
        EXPECT_EQ(replies[i].body, "body" + std::to_string(i));
    }
}
