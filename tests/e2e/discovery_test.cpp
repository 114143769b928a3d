// Judgement of the discovery reply: versions, ports and malformed replies,
// and the lines each reply leaves in the log.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/child_process.h"
#include "support/environment.h"

namespace {

using Line = e2e::LogDrive::Line;

// The handle a successful open is expected to return. The tables compare it with ORL_Open's result
// directly, so handles and error codes share one column.
const int kOpened = 1;

struct VersionCase {
    const char* name;
    const char* version;  // nullptr: no "XQD" member
    int expected;
};
// GoogleTest finds this by its name and argument types and shows the case name in failure messages
// instead of raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class DiscoveryVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DiscoveryVersion, AcceptsOnlyVersionsFromOurOwn) {
    const VersionCase& c = GetParam();
    orltest::MediaServer server;
    orltest::DiscoveryReply reply;
    if (c.version)
        reply.version = c.version;
    else
        reply.omitVersion = true;
    server.SetDiscoveryReply(reply);
    EXPECT_EQ(ORL_Open(orltest::kSerialA, kOpenTypeSerial), c.expected);
    // A refused server is asked nothing further.
    if (c.expected != kOpened) {
        // The discovery request itself is kept in a separate log, so an empty one here means no
        // HTTP request followed the refusal.
        EXPECT_TRUE(server.RequestLog().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryVersion,
    ::testing::Values(VersionCase{"Same", "1.1.0", kOpened}, VersionCase{"Patch", "1.1.1", kOpened},
                      VersionCase{"Minor", "1.2", kOpened}, VersionCase{"Major", "2", kOpened},
                      VersionCase{"MoreParts", "1.1.0.0", kOpened}, VersionCase{"MorePartsHigher", "1.1.0.7", kOpened},
                      VersionCase{"FirstPartDecides", "2.x", kOpened}, VersionCase{"Absent", nullptr, kOpened},
                      VersionCase{"FewerParts", "1.1", kPrnErrorServerNotFound},
                      VersionCase{"Lower", "1.0.9", kPrnErrorServerNotFound},
                      VersionCase{"LowerMajor", "0.9", kPrnErrorServerNotFound},
                      VersionCase{"Empty", "", kPrnErrorServerNotFound},
                      VersionCase{"UnreadablePart", "1.x", kPrnErrorUnexpected},
                      VersionCase{"EmptyPart", "1..0", kPrnErrorUnexpected}),
    [](const ::testing::TestParamInfo<VersionCase>& p) { return std::string(p.param.name); });

// A reply written out by hand, for forms that the structured reply can't express.
struct RawCase {
    const char* name;
    std::string before;  // reply text: before + port + after
    std::string after;
    bool withPort;
    int expected;
};
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class DiscoveryReplyText : public ::testing::TestWithParam<RawCase> {};

TEST_P(DiscoveryReplyText, JudgedByTypeAndMembers) {
    const RawCase& c = GetParam();
    orltest::MediaServer server;
    orltest::DiscoveryReply reply;
    reply.mode = orltest::DiscoveryReply::kRaw;
    // The port is known only once the server runs, so the table holds the text around it: with
    // port 40000 the case Plain becomes {"Port":40000}. Without withPort, before and after are the
    // whole reply.
    reply.raw = c.before + (c.withPort ? std::to_string(server.HttpPort()) : std::string()) + c.after;
    server.SetDiscoveryReply(reply);
    EXPECT_EQ(ORL_Open(orltest::kSerialA, kOpenTypeSerial), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryReplyText,
    ::testing::Values(RawCase{"Plain", "{\"Port\":", "}", true, kOpened},
                      RawCase{"FractionTruncated", "{\"XQD\":\"1.1.0\",\"Port\":", ".7}", true, kOpened},
                      RawCase{"OtherMembersIgnored", "{\"a\":[1,{}],\"Port\":", ",\"b\":null}", true, kOpened},
                      RawCase{"XqdOfAnotherTypePasses", "{\"XQD\":1.0,\"Port\":", "}", true, kOpened},
                      RawCase{"BrokenOffAfterThePort", "{\"Port\":", ",\"XQD\":", true, kOpened},
                      RawCase{"PortAsString", "{\"Port\":\"", "\"}", true, kPrnErrorServerNotFound},
                      RawCase{"NoPort", "{\"XQD\":\"1.1.0\"}", "", false, kPrnErrorServerNotFound},
                      RawCase{"NotJson", "port=", "", true, kPrnErrorServerNotFound},
                      RawCase{"Array", "[", "]", true, kPrnErrorServerNotFound},
                      RawCase{"WrongPort", "{\"Port\":1", "", true, kPrnErrorServerNotFound},
                      RawCase{"PortBeyondInt", "{\"Port\":1e300}", "", false, kPrnErrorServerNotFound}),
    [](const ::testing::TestParamInfo<RawCase>& p) { return std::string(p.param.name); });

// Neither a refusal nor an earlier reply is remembered: the same serial opens as soon as the
// server answers with an acceptable version.
TEST(Discovery, EveryOpenAsksAgain) {
    orltest::MediaServer server;
    orltest::DiscoveryReply reply;
    reply.version = "1.0";
    server.SetDiscoveryReply(reply);
    EXPECT_EQ(ORL_Open(orltest::kSerialA, kOpenTypeSerial), kPrnErrorServerNotFound);
    server.SetDiscoveryReply(orltest::DiscoveryReply());
    // Still the first handle, so the refused open before it used none up.
    EXPECT_EQ(ORL_Open(orltest::kSerialA, kOpenTypeSerial), kOpened);
    // One discovery request for each of the two opens.
    EXPECT_EQ(server.DiscoveryLog().size(), 2u);
}

// Discovery replies as judged and logged, in one logging process.

struct DiscoveryStep {
    std::string raw;          // reply bytes; "@" stands for the HTTP port
    int expected;             // result of ORL_Open("NOPE", serial)
    std::string line;         // findServer's message; "" none; "\x01R" and "@" replaced
    bool prefixOnly = false;  // the line only begins so (a system error text follows)
};

std::string Fill(std::string text, const std::string& port, const std::string& request) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, port);
    for (std::size_t at; (at = text.find("\x01R")) != std::string::npos;) text.replace(at, 2, request);
    return text;
}

const char kNopeRequest[] = "{\"XQD\":\"1.1.0\",\"PRN\":\"NOPE\"}";

// The replies, each with the result and the line it gives, for the stand-in
// on that HTTP port.
std::vector<DiscoveryStep> DiscoverySteps(const std::string& port) {
    std::string big = "{\"Port\":" + port + ",\"pad\":\"";
    std::string exact = big + std::string(1024 - big.size() - 2, 'x') + "\"}";
    std::string over = big + std::string(1025 - big.size() - 2, 'x') + "\"}";
    const std::string found = "server found. ip: 127.0.0.1, port: @";
    return {
        {"", kPrnErrorServerNotFound, "error: server not found. request: \x01R, responce: "},
        {"hello", kPrnErrorServerNotFound, "error: corrupted reply. request: \x01R, reply: hello"},
        {"{\"Port\":true}", kPrnErrorServerNotFound, "error: corrupted reply. request: \x01R, reply: {\"Port\":true}"},
        {"{\"XQD\":\"1.1\",\"Port\":@}", kPrnErrorServerNotFound,
         "error: unsupported server version. request: \x01R, reply: {\"XQD\":\"1.1\",\"Port\":@}"},
        {"{\"XQD\":\"1.x\",\"Port\":@}", kPrnErrorUnexpected, ""},
        {"{\"Port\":@.9}", kPrnErrorServerNotFound, found},
        {"{\"Port\":@}trailing", kPrnErrorServerNotFound, found},
        {std::string("{\"Port\":@}\0xyz", 14), kPrnErrorServerNotFound, found},
        {std::string("\0{\"Port\":@}", 11), kPrnErrorServerNotFound, "error: corrupted reply. request: \x01R, reply: "},
        {exact, kPrnErrorServerNotFound, found},
        {over, kPrnErrorServerNotFound, "error: server not found. request: \x01R, responce: ", true},
        {"{\"Port\":-3}", kPrnErrorServerNotFound, "server found. ip: 127.0.0.1, port: -3"},
    };
}

// With the log folder on drive args[0]: opens with each reply of
// DiscoverySteps in turn, scripted through the stand-in's control port args[2]
// (HTTP port args[1]).
ORL_TEST_CHILD(OpenWithEachDiscoveryReply) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    const std::string& port = args.at(1);
    std::unique_ptr<orltest::MediaServer> server = orltest::MediaServer::Attach(std::stoi(port), std::stoi(args.at(2)));
    const std::vector<DiscoveryStep> steps = DiscoverySteps(port);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        orltest::DiscoveryReply reply;
        reply.mode = orltest::DiscoveryReply::kRaw;
        reply.raw = Fill(steps[i].raw, port, kNopeRequest);
        server->SetDiscoveryReply(reply);
        if (ORL_Open("NOPE", kOpenTypeSerial) != steps[i].expected) return 10 + static_cast<int>(i);
    }
    return 0;
}

TEST(DiscoveryReplyLog, RepliesAndTheirLines) {
    orltest::MediaServer server;
    e2e::LogDrive drive;
    const std::string port = std::to_string(server.HttpPort());
    const std::string request = kNopeRequest;
    const std::vector<DiscoveryStep> steps = DiscoverySteps(port);
    orltest::ChildProcess child("OpenWithEachDiscoveryReply",
                                {drive.Root(), port, std::to_string(server.ControlPort())});
    ASSERT_EQ(child.Join(), 0);
    const std::vector<Line> lines = drive.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], e2e::BannerLine());
    std::size_t at = 1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], (Line{"PseudoPrinterManager::Open", "printer NOPE, open type 2"}));
        if (!steps[i].line.empty()) {
            ASSERT_LT(at, lines.size());
            const std::string want = Fill(steps[i].line, port, request);
            EXPECT_EQ(lines[at].function, "PseudoPrinterManager::findServer");
            if (steps[i].prefixOnly) {
                EXPECT_EQ(lines[at].message.substr(0, want.size()), want);
                EXPECT_GT(lines[at].message.size(), want.size());
            } else {
                EXPECT_EQ(lines[at].message, want);
            }
            ++at;
        }
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], (Line{"ORL_Open", "error: " + std::to_string(steps[i].expected)}));
    }
    EXPECT_EQ(at, lines.size());
}

}  // namespace
