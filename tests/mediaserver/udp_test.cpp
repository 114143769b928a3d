// Discovery replies and notification datagrams of the stand-in.  Runs in the
// private network namespace of every registered test.
#include "mediaserver/stand_in_test.h"

namespace {

using namespace standin;

namespace asio = boost::asio;
using orltest::DiscoveryReply;
using orltest::kSerialA;
using orltest::Notification;

const char kRequest[] = "{\"XQD\":\"1.1.0\",\"PRN\":\"VX2400117\"}";

// Sends one discovery request from a fresh socket and returns the reply
// (false when none came within ms).
bool Discover(const std::string& request, std::string& reply, int ms = 3000, asio::ip::udp::endpoint* from = nullptr) {
    asio::io_context io;
    asio::ip::udp::socket s(io);
    // The socket is not bound, so the system gives it a free port when it first sends. The reply
    // has to come back to that port, and not to the multicast group.
    s.open(asio::ip::udp::v4());
    s.send_to(asio::buffer(request), asio::ip::udp::endpoint(asio::ip::make_address_v4("226.127.5.23"), 30560));
    return plain::ReceiveWithin(s, ms, reply, from);
}

TEST_F(StandIn, DiscoveryRepliesToTheSenderWithVersionAndPort) {
    std::string reply;
    asio::ip::udp::endpoint from;
    ASSERT_TRUE(Discover(kRequest, reply, 3000, &from));
    // The server's HTTP port is not fixed in the test, so the expected reply is built from the
    // port that the fixture reports.
    EXPECT_EQ(reply, "{\"XQD\":\"1.1.0\",\"Port\":" + std::to_string(server_.HttpPort()) + "}");
    EXPECT_EQ(from.address().to_string(), "127.0.0.1");
    auto log = server_.DiscoveryLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].data, kRequest);
}

// The expected reply is compared as exact text. Null means that silence is the right result.
struct ScriptCase {
    const char* name;
    DiscoveryReply script;
    const char* reply;  // null: no reply
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

DiscoveryReply Script(DiscoveryReply::Mode mode, const char* version, bool omit, long long port, const char* raw) {
    DiscoveryReply d;
    d.mode = mode;
    d.version = version;
    d.omitVersion = omit;
    // A negative port leaves the field unset, as in the Raw and None rows. Other values go out as
    // given, even 70000, which is no valid port but lets a client's range check be tested.
    if (port >= 0) d.port = port;
    d.raw = raw;
    return d;
}

class StandInDiscovery : public StandIn, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(StandInDiscovery, RepliesAsScripted) {
    server_.SetDiscoveryReply(GetParam().script);
    std::string reply;
    // A reply ends the wait at once, so the 3000 ms are spent in full only on a failure. Where
    // silence is expected the full wait is always spent, so it is kept to 300 ms.
    const bool got = Discover("{\"XQD\":\"1.1.0\"}", reply, GetParam().reply ? 3000 : 300);
    if (!GetParam().reply) {
        EXPECT_FALSE(got) << reply;
    } else {
        ASSERT_TRUE(got);
        EXPECT_EQ(reply, GetParam().reply);
    }
    EXPECT_EQ(server_.DiscoveryLog().size(), 1u);  // logged whether answered or not
}

// The function at the end turns each row's name into part of the test's name, so names must be
// unique and made of letters and digits. In the NoVersion row the XQD member is missing
// altogether, not just empty.
INSTANTIATE_TEST_SUITE_P(
    Table, StandInDiscovery,
    ::testing::Values(ScriptCase{"OldVersion", Script(DiscoveryReply::kNormal, "1.1", false, 8080, ""),
                                 "{\"XQD\":\"1.1\",\"Port\":8080}"},
                      ScriptCase{"LongerVersion", Script(DiscoveryReply::kNormal, "1.1.0.0", false, 1, ""),
                                 "{\"XQD\":\"1.1.0.0\",\"Port\":1}"},
                      ScriptCase{"NoVersion", Script(DiscoveryReply::kNormal, "", true, 70000, ""), "{\"Port\":70000}"},
                      ScriptCase{"Raw", Script(DiscoveryReply::kRaw, "", false, -1, "{\"Port\":\"80\"}"),
                                 "{\"Port\":\"80\"}"},
                      ScriptCase{"None", Script(DiscoveryReply::kNone, "", false, -1, ""), nullptr}),
    [](const ::testing::TestParamInfo<ScriptCase>& p) { return std::string(p.param.name); });

TEST_F(StandIn, DiscoveryReplyCanBeDelayed) {
    DiscoveryReply d;
    d.delayMs = 400;
    server_.SetDiscoveryReply(d);
    std::string reply;
    // The 100 ms wait ends well before the 400 ms delay. The socket is closed when Discover
    // returns, so the late reply to this request cannot be taken for the answer to the next one.
    EXPECT_FALSE(Discover("{}", reply, 100));  // the exchange's own socket gets nothing this early
    ASSERT_TRUE(Discover("{}", reply, 3000));
    // The first 8 characters, up to the opening quote of the version, are enough to show that the
    // normal reply came.
    EXPECT_EQ(reply.compare(0, 8, "{\"XQD\":\""), 0);
}

// Create this before the notification is sent: a multicast datagram is not kept for sockets that
// join the group later.
class Listener {
public:
    Listener() : socket_(io_) { plain::JoinGroup(socket_, "226.127.5.22", 30559); }
    bool Next(std::string& data, int ms = 3000) { return plain::ReceiveWithin(socket_, ms, data); }

private:
    // The context must be declared before the socket. Members are built in this order and
    // destroyed in reverse, and the socket uses the context throughout its life.
    asio::io_context io_;
    asio::ip::udp::socket socket_;
};

TEST_F(StandIn, NotificationsReachTheGroup) {
    Listener listener;
    std::string data;
    server_.SendNotification(Notification::UpdatedMedia(kSerialA, "12"));
    ASSERT_TRUE(listener.Next(data));
    EXPECT_EQ(data,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><serial>VX2400117</serial>"
              "<updatedMediaNo>12</updatedMediaNo></data>");
    // The bank number is handled as text, so "03" keeps its leading zero.
    server_.SendNotification(Notification::CurrentBank(kSerialA, "03"));
    ASSERT_TRUE(listener.Next(data));
    EXPECT_EQ(data,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><serial>VX2400117</serial>"
              "<currentBankNo>03</currentBankNo></data>");
    // Markup characters in either value must be escaped, or the datagram would no longer be
    // well-formed XML.
    Notification odd = Notification::UpdatedMedia("a&b", "<1>");
    server_.SendNotification(odd);
    ASSERT_TRUE(listener.Next(data));
    EXPECT_EQ(data,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><serial>a&amp;b</serial>"
              "<updatedMediaNo>&lt;1&gt;</updatedMediaNo></data>");
}

TEST_F(StandIn, RawNotificationsAreSentByteForByte) {
    Listener listener;
    // The payloads cover a NUL in the middle, a single byte, and 1500 bytes, which together with
    // the IP and UDP headers is more than one standard Ethernet frame holds.
    const std::string payloads[] = {std::string("a\0b", 3), "x", std::string(1500, 'z')};
    for (const auto& p : payloads) {
        server_.SendRawNotification(p);
        std::string data;
        ASSERT_TRUE(listener.Next(data));
        EXPECT_EQ(data, p);
    }
}

// A client may fetch the document as soon as the datagram arrives. If the notification went out
// first, that fetch could still return the old text.
TEST_F(StandIn, ChangeDocumentAndNotifyChangesFirstThenSends) {
    Listener listener;
    const std::string doc = "<data><bankNo>2</bankNo></data>";
    server_.ChangeDocumentAndNotify(orltest::DocumentRef::BankMedia(kSerialA, 2), doc,
                                    Notification::UpdatedMedia(kSerialA, "2"));
    std::string data;
    ASSERT_TRUE(listener.Next(data));
    EXPECT_NE(data.find("<updatedMediaNo>2</updatedMediaNo>"), std::string::npos);
    EXPECT_EQ(Get(MediaPath(kSerialA) + "?bank=2&format=xml&type=media").body, doc);
}

// The fixture's server runs with TokenOptions unchanged, so this test starts its own with
// discovery turned off.
TEST(StandInDiscoveryOff, NoDiscoveryMeansNoReply) {
    orltest::MediaServerOptions o = TokenOptions();
    o.discovery = false;
    orltest::MediaServer server(o);
    std::string reply;
    EXPECT_FALSE(Discover("{\"XQD\":\"1.1.0\"}", reply, 300));
}

}  // namespace
