// The control interface: request log, route overrides, document changes,
// and the server's robustness against odd input.
#include "mediaserver/stand_in_test.h"

#include <cerrno>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

using namespace standin;

using orltest::kSerialA;
using orltest::RouteReply;

// Exchange returns only after the server has closed the connection, so the two requests run
// strictly one after the other and the log order is fixed: the GET at index 0, the upload at index
// 1.
TEST_F(StandIn, LogHoldsRequestsAsReceivedUntilCleared) {
    const int port = server_.HttpPort();
    const std::string request = plain::GetRequest("/api/v1/printers/VX2400117/media?format=xml&type=media", &kToken);
    plain::Exchange(port, request);
    // The explicit length of 3 keeps the leading NUL in the upload. Built from the literal alone,
    // the string would end at that first byte and the body check would no longer cover binary
    // data.
    const std::string upload = plain::UploadRequest(port, "a.bin", std::string("\0\x01\xff", 3), kToken);
    plain::Exchange(port, upload);

    auto log = server_.RequestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].head, request);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/api/v1/printers/VX2400117/media");
    EXPECT_EQ(log[0].query, "format=xml&type=media");
    // The request was sent with "User-Agent", so this lower-case lookup also checks that the log
    // finds headers without regard to case. plain::Reply::Header, by contrast, compares names
    // exactly.
    EXPECT_EQ(log[0].Header("user-agent"), "TVC/1.0");
    EXPECT_EQ(log[0].Header("X-KorvanSetupAgent-Token"), kToken);
    EXPECT_FALSE(log[0].HasHeader("Content-Length"));
    EXPECT_TRUE(log[0].complete);
    EXPECT_EQ(log[0].peer.compare(0, 10, "127.0.0.1:"), 0);
    // Adding 4 steps over the CR LF CR LF, so the logged head is expected to include its closing
    // blank line. The multipart part has a blank line of its own further on, but find stops at the
    // first one, which ends the HTTP head.
    const std::size_t headEnd = upload.find("\r\n\r\n") + 4;
    EXPECT_EQ(log[1].head, upload.substr(0, headEnd));
    EXPECT_EQ(log[1].body, upload.substr(headEnd));

    server_.ClearLog();
    EXPECT_TRUE(server_.RequestLog().empty());
}

// Nothing is sent back that the client could wait for, so this test writes through its own socket
// instead of Exchange and then polls the log.
TEST_F(StandIn, LogKeepsARequestCutShortAsIncomplete) {
    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket s(io);
        s.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(server_.HttpPort())});
        // The text stops before the blank line that would end the head, and the socket closes at
        // the brace below. The server therefore sees the stream end in the middle of a header
        // line.
        boost::asio::write(s, boost::asio::buffer(std::string("GET /api/v1/printers HTTP/1.1\r\nHost: x")));
    }
    std::vector<orltest::LoggedRequest> log;
    // The entry appears some time after the client has closed. The loop allows 200 rounds of 10
    // ms, about 2 seconds, and stops at the first non-empty log; if none comes, the size check
    // below fails.
    for (int i = 0; i < 200 && log.empty(); ++i) {
        log = server_.RequestLog();
        if (log.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].complete);
    EXPECT_EQ(log[0].head, "GET /api/v1/printers HTTP/1.1\r\nHost: x");
}

// With times set to 1 the first GET uses the override up, and the second reaches the normal route
// again without a call to ClearOverrides.
TEST_F(StandIn, OverrideRepliesAsScriptedThenTheRouteAnswersAgain) {
    RouteReply reply;
    reply.status = 503;
    reply.body = "busy";
    reply.headers = {"Retry-After: 1"};
    reply.times = 1;
    server_.OverrideRoute("/api/v1/printers", reply);
    plain::Reply r = Get("/api/v1/printers");
    // 34 is the length of the whole status line with its CR LF. The script sets just the number
    // 503, so the reason phrase has to come from the server.
    EXPECT_EQ(r.raw.compare(0, 34, "HTTP/1.1 503 Service Unavailable\r\n"), 0) << r.raw;
    EXPECT_EQ(r.Header("Retry-After"), "1");
    EXPECT_EQ(r.body, "busy");
    EXPECT_EQ(Get("/api/v1/printers").status, 200);
}

// Two overrides are active at once on different paths. One is narrowed by its query, the other by
// its method, and a request that differs in that one point must still get the normal answer.
TEST_F(StandIn, OverrideMatchesMethodAndQueryWhenGiven) {
    RouteReply reply;
    reply.status = 404;
    reply.query = std::string("bank=1&format=xml&type=media");
    server_.OverrideRoute(MediaPath(kSerialA), reply);
    RouteReply post;
    post.method = "POST";
    post.status = 500;
    server_.OverrideRoute("/api/v1/printers", post);

    EXPECT_EQ(Get(MediaPath(kSerialA) + "?bank=1&format=xml&type=media").status, 404);
    EXPECT_EQ(Get(MediaPath(kSerialA) + "?bank=2&format=xml&type=media").status, 200);
    // The 500 scripted for this path is for POST, so a GET passes it by.
    EXPECT_EQ(Get("/api/v1/printers").status, 200);
    server_.ClearOverrides();
    // The same request gave 404 above. Getting 200 now shows that the override merely hid the
    // document and did not remove it.
    EXPECT_EQ(Get(MediaPath(kSerialA) + "?bank=1&format=xml&type=media").status, 200);
}

// Here raw is the complete reply, status line and headers included. Comparing the full stream
// shows that the server adds nothing of its own, such as a Content-Length or a Connection header.
TEST_F(StandIn, OverrideSendsRawBytesExactly) {
    RouteReply reply;
    reply.raw = std::string("HTTP/1.0 200\r\nX: y\r\n\r\n\0body", 26);
    server_.OverrideRoute("/api/v1/printers", reply);
    // Overrides come before the token check.
    EXPECT_EQ(plain::Exchange(server_.HttpPort(), plain::GetRequest("/api/v1/printers", nullptr)), *reply.raw);
}

TEST_F(StandIn, OverrideSendsAChunkedBody) {
    RouteReply reply;
    reply.body = "0123456789abcd";
    reply.chunkSize = 4;
    server_.OverrideRoute("/api/v1/printers", reply);
    plain::Reply r = Get("/api/v1/printers");
    EXPECT_EQ(r.Header("Transfer-Encoding"), "chunked");
    // Header returns an empty string for a missing header. A chunked reply must not carry a
    // Content-Length as well.
    EXPECT_EQ(r.Header("Content-Length"), "");
    // The plain client does not decode chunks, so the framing stays visible in body. The 14 bytes
    // go out as 4 + 4 + 4 + 2, followed by the zero-length chunk that ends the body.
    EXPECT_EQ(r.body, "4\r\n0123\r\n4\r\n4567\r\n4\r\n89ab\r\n2\r\ncd\r\n0\r\n\r\n");
}

// Exchange would join the pieces into one string, so this test reads from its own socket to see
// where the first piece ends.
TEST_F(StandIn, OverrideSendsPiecesWithPauses) {
    RouteReply reply;
    reply.raw = std::string("HTTP/1.1 200 OK\r\n\r\nabcdef");
    reply.split = {5, 10};
    reply.pauseMs = 300;
    server_.OverrideRoute("/api/v1/printers", reply);

    boost::asio::io_context io;
    boost::asio::ip::tcp::socket s(io);
    s.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(server_.HttpPort())});
    boost::asio::write(s, boost::asio::buffer(plain::GetRequest("/api/v1/printers", &kToken)));
    char buf[64];
    // read_some returns as soon as some bytes are there. The 300 ms pause keeps the next piece
    // from arriving in time to be returned along with the first.
    std::size_t n = s.read_some(boost::asio::buffer(buf));
    EXPECT_EQ(std::string(buf, n), "HTTP/");  // the first piece comes alone
    std::string rest;
    // The loop runs until the server closes, when read_some sets ec and returns 0, so that last
    // round appends nothing.
    boost::system::error_code ec;
    while (!ec) rest.append(buf, s.read_some(boost::asio::buffer(buf), ec));
    EXPECT_EQ(rest, "1.1 200 OK\r\n\r\nabcdef");
}

TEST_F(StandIn, OverrideHangsOrClosesWithoutAnswering) {
    RouteReply hang;
    hang.action = RouteReply::kHang;
    server_.OverrideRoute("/api/v1/printers", hang);
    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket s(io);
        s.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(server_.HttpPort())});
        boost::asio::write(s, boost::asio::buffer(plain::GetRequest("/api/v1/printers", &kToken)));
        EXPECT_FALSE(plain::Readable(s.native_handle(), 300));  // neither bytes nor the end of the stream
    }
    // The route still has the hang override from above, so the later one must win. If the hang
    // applied again, Exchange, which has no timeout, would block the test.
    RouteReply close;
    close.action = RouteReply::kClose;
    server_.OverrideRoute("/api/v1/printers", close);
    EXPECT_EQ(plain::Exchange(server_.HttpPort(), plain::GetRequest("/api/v1/printers", &kToken)), "");
}

TEST_F(StandIn, ChangedDocumentsAreServedAndRemovedOnesAre404) {
    const std::string list = "<?xml version=\"1.0\"?><data><count>0</count></data>";
    server_.SetDocument(orltest::DocumentRef::MediaList(kSerialA), list);
    EXPECT_EQ(Get(MediaPath(kSerialA) + "?format=xml&type=media").body, list);

    server_.SetDocument(orltest::DocumentRef::BankMecha(kSerialA, 7), "<data><PlatenGap>9</PlatenGap></data>");
    EXPECT_EQ(Get(MediaPath(kSerialA) + "?bank=7&format=xml&type=mecha").body, "<data><PlatenGap>9</PlatenGap></data>");

    // The length of 5 counts the leading NUL, the 0x01 byte and the three letters, so the profile
    // is checked as binary data.
    const std::string profile("\0\x01icc", 5);
    // The arguments 7, 3 and 1 correspond to bank, pmi and profile_type in the query below, and
    // the last one becomes the attachment's file name.
    server_.SetDocument(orltest::DocumentRef::Icc(kSerialA, 7, 3, 1, "new.icc"), profile);
    plain::Reply icc = Get(MediaPath(kSerialA) + "?bank=7&pmi=3&profile_type=1&type=icc");
    EXPECT_EQ(icc.body, profile);
    EXPECT_EQ(icc.Header("Content-Disposition"), "attachment; filename=new.icc");

    server_.RemoveDocument(orltest::DocumentRef::BankMedia(kSerialA, 1));
    EXPECT_EQ(Get(MediaPath(kSerialA) + "?bank=1&format=xml&type=media").status, 404);
    // This list was replaced at the start of the test. Removing it must give 404 rather than bring
    // the sample's own list back.
    server_.RemoveDocument(orltest::DocumentRef::MediaList(kSerialA));
    EXPECT_EQ(Get(MediaPath(kSerialA) + "?format=xml&type=media").status, 404);
}

TEST_F(StandIn, DocumentsOfAnUploadedPackageCanBeChanged) {
    const int port = server_.HttpPort();
    plain::Exchange(port, plain::UploadRequest(port, "p", orltest::ReadSampleFile("packages/sample.orlpkg"), kToken));
    orltest::DocumentRef doc;
    // The document is addressed by parseId in place of a printer serial. The id is "1" because
    // each test has a fresh server and this is its first upload.
    doc.kind = orltest::DocumentRef::kBankMedia;
    doc.parseId = "1";
    doc.bank = 0;
    server_.SetDocument(doc, "<data/>");
    EXPECT_EQ(Get("/api/v1/server/parse/1?bank=0&format=xml&type=media").body, "<data/>");
}

TEST_F(StandIn, BadControlCommandsFailAndChangeNothing) {
    // Beyond malformed JSON, the list covers values of the wrong type (a status given as a
    // string), hex text with an odd number of digits ("abc"), a serial and a parse id that do not
    // exist, and commands that lack a needed member.
    const char* commands[] = {
        "",
        "not json",
        "[1,2]",
        "{}",
        "{\"cmd\":\"nonsense\"}",
        "{\"cmd\":\"override\"}",
        "{\"cmd\":\"override\",\"path\":\"/x\",\"status\":\"200\"}",
        "{\"cmd\":\"override\",\"path\":\"/x\",\"action\":\"explode\"}",
        "{\"cmd\":\"override\",\"path\":\"/x\",\"raw_hex\":\"abc\"}",
        "{\"cmd\":\"set_attributes\",\"serial\":\"NOSUCH\",\"word\":1}",
        "{\"cmd\":\"set_attributes\",\"serial\":\"VX2400117\",\"word\":-1}",
        "{\"cmd\":\"set_attributes\",\"serial\":\"VX2400117\",\"word\":1.5}",
        "{\"cmd\":\"set_document\",\"serial\":\"VX2400117\",\"doc\":\"list\"}",
        "{\"cmd\":\"set_document\",\"serial\":\"VX2400117\",\"doc\":\"other\",\"content\":\"x\"}",
        "{\"cmd\":\"set_document\",\"parse_id\":\"77\",\"doc\":\"list\",\"content\":\"x\"}",
        "{\"cmd\":\"notify_raw\"}",
        "{\"cmd\":\"set_discovery\",\"reply\":\"sometimes\"}",
    };
    for (const char* c : commands) EXPECT_THROW(server_.Control(c), std::runtime_error) << c;
    // 32 is the printer's starting word. Had the command with 1.5 been cut down to a whole number
    // and stored, this would read "1".
    EXPECT_EQ(Get("/api/v1/printers/VX2400117/attributes").body, "32");
    EXPECT_EQ(Get("/api/v1/printers").status, 200);
}

TEST_F(StandIn, OddRequestsGetAnErrorAndTheServerGoesOn) {
    const int port = server_.HttpPort();
    // None of these requests carries a token, yet 401 is not expected for them, so the faults must
    // be found before the token check. The length with the long row of nines does not fit in 64
    // bits and counts as malformed (400), while 999999999999 is a readable number that is too
    // large (413).
    struct Case {
        std::string request;
        int status;
    } cases[] = {
        {"garbage\r\n\r\n", 400},
        {"GET /api/v1/printers\r\n\r\n", 400},
        {"GET /api/v1/printers FTP/1.0\r\n\r\n", 400},
        {"GET /api/v1/printers HTTP/1.1\r\nno colon here\r\n\r\n", 400},
        {"GET /api/v1/printers HTTP/1.1\r\nContent-Length: -3\r\n\r\n", 400},
        {"GET /api/v1/printers HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        {"POST /api/v1/server/parse HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", 413},
        {"POST /api/v1/server/parse HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        {"GET /" + std::string(70000, 'a') + " HTTP/1.1\r\n\r\n", 431},
        {std::string("\0\0\0\xff\r\n\r\n", 8), 400},
    };
    // The client neither half-closes nor sends more, so the server has to answer from what it has.
    // Waiting for the body that the 413 case announces would block Exchange.
    for (const auto& c : cases) {
        EXPECT_EQ(plain::Parse(plain::Exchange(port, c.request)).status, c.status) << c.request.substr(0, 60);
    }
    // Random bytes, the client half-closing after each: every one ends (with or
    // without a reply) and none stops the server.
    std::mt19937 random(7);
    // The fixed seed gives the same 200 inputs on each run, so a failure can be repeated.
    for (int i = 0; i < 200; ++i) {
        std::string bytes(random() % 300, '\0');
        // About a quarter of the bytes are drawn from CR, LF, space and colon. Evenly random bytes
        // would seldom form lines or headers and would exercise little of the parser.
        for (char& c : bytes) c = static_cast<char>(random() % 4 == 0 ? "\r\n :"[random() % 4] : random());
        // Odd rounds start with a valid request line, so their random bytes are read as headers
        // instead of failing at the first line.
        if (i % 2) bytes = "GET /api/v1/printers HTTP/1.1\r\n" + bytes;
        // The half-close is needed here: many of these inputs never complete a head, and without
        // the end of the stream the server and Exchange could wait for each other.
        plain::Exchange(port, bytes, true);
    }
    // A control request that is no request at all.
    EXPECT_EQ(plain::Parse(plain::Exchange(server_.ControlPort(), "GET / HTTP/1.1\r\n\r\n")).status, 400);
    EXPECT_EQ(Get("/api/v1/printers").status, 200);
    EXPECT_NO_THROW(server_.Control("{\"cmd\":\"ping\"}"));
}

TEST(StandInFixture, DestructorStopsTheChild) {
    // The pid is kept outside the inner block because it is needed after the server object is
    // gone. The check inside the block shows that ProcessRuns does report the live child, which
    // gives the final false its meaning.
    unsigned long pid = 0;
    {
        orltest::MediaServer server(TokenOptions());
        pid = server.Pid();
        ASSERT_GT(pid, 0u);
        EXPECT_TRUE(orltest::ProcessRuns(pid));
    }
    EXPECT_FALSE(orltest::ProcessRuns(pid));
}

TEST(StandInFixture, ShutdownCommandEndsTheServer) {
    orltest::MediaServer server(TokenOptions());
    // Control must return normally even though the command ends the server, since an exception
    // here would fail the test.
    server.Control("{\"cmd\":\"shutdown\"}");
    EXPECT_EQ(server.WaitForExit(10000), 0);
}

}  // namespace
