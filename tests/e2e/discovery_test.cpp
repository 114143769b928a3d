// Judgement of the discovery reply: versions, ports and malformed replies.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace {

const int kOpened = 1;

struct VersionCase {
    const char* name;
    const char* version;  // nullptr: no "XQD" member
    int expected;
};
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

TEST(Discovery, EveryOpenAsksAgain) {
    orltest::MediaServer server;
    orltest::DiscoveryReply reply;
    reply.version = "1.0";
    server.SetDiscoveryReply(reply);
    EXPECT_EQ(ORL_Open(orltest::kSerialA, kOpenTypeSerial), kPrnErrorServerNotFound);
    server.SetDiscoveryReply(orltest::DiscoveryReply());
    EXPECT_EQ(ORL_Open(orltest::kSerialA, kOpenTypeSerial), kOpened);
    EXPECT_EQ(server.DiscoveryLog().size(), 2u);
}

}  // namespace
