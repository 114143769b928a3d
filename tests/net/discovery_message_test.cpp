// Version order, discovery request text and record matching of the
// discovery wire format.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <picojson.h>

#include "net/discovery_message.h"

namespace {

struct VersionCase {
    const char* a;
    const char* b;
    int expected;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << "\"" << c.a << "\" vs \"" << c.b << "\""; }

class CompareVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionTest, Orders) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(CompareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P(Table, CompareVersionTest,
                         ::testing::Values(VersionCase{"1.1.0", "1.1.0", 0}, VersionCase{"1.1.0", "1.1.1", -1},
                                           VersionCase{"1.1.0", "1.2", -1}, VersionCase{"1.1.0", "2", -1},
                                           VersionCase{"1.1.0", "1.1.0.0", -1}, VersionCase{"1.1.0", "1.1.0.7", -1},
                                           VersionCase{"1.1.0", "1.1", 1}, VersionCase{"1.1.0", "1.0.9", 1},
                                           VersionCase{"1.1.0", "0.9", 1}, VersionCase{"1.1.0", "", 1},
                                           // The first difference decides; later parts are never read.
                                           VersionCase{"1.1.0", "2.x", -1}, VersionCase{"1.1.0", "0.junk", 1},
                                           // Signs and leading zeros read as numbers.
                                           VersionCase{"1.1.0", "01.+1.00", 0}, VersionCase{"1.1.0", "1.-1", 1},
                                           // A trailing dot adds no part.
                                           VersionCase{"1.1.0", "1.1.0.", 0}));

TEST(CompareVersion, UnreadablePartThatMustBeComparedThrows) {
    for (const char* bad : {"1.x", "1..0", "1. 1", "1.99999999999", "a"})
        EXPECT_THROW(CompareVersion("1.1.0", bad), std::invalid_argument) << bad;
}

TEST(DiscoveryRequest, ExactBytes) {
    EXPECT_EQ(MakeDiscoveryRequest(nullptr), "{\"XQD\":\"1.1.0\"}");
    const std::string key = "VX2400117";
    EXPECT_EQ(MakeDiscoveryRequest(&key), "{\"XQD\":\"1.1.0\",\"PRN\":\"VX2400117\"}");
}

TEST(DiscoveryRequest, EscapesQuotesBackslashesAndEveryControlByte) {
    EXPECT_EQ(EscapeJsonString("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(EscapeJsonString(std::string("\t\n\r\b\f\x01\x1f", 7)),
              "\\u0009\\u000A\\u000D\\u0008\\u000C\\u0001\\u001F");
    EXPECT_EQ(EscapeJsonString(std::string("\0x", 2)), "\\u0000x");
    // Everything else, UTF-8 and DEL included, is copied.
    EXPECT_EQ(EscapeJsonString("Proof-B\xC3\xBCro /\x7f"), "Proof-B\xC3\xBCro /\x7f");
}

TEST(DiscoveryRequest, EscapedKeyParsesBackToTheKey) {
    const std::string key("q\"u\\e\x02ue\xE2\x82\xAC", 11);
    picojson::value v;
    const std::string err = picojson::parse(v, MakeDiscoveryRequest(&key));
    ASSERT_TRUE(err.empty()) << err;
    EXPECT_EQ(v.get("PRN").get<std::string>(), key);
}

TEST(MatchJsonMember, ByTypeAndExactText) {
    picojson::value v;
    picojson::parse(
        v, R"([{"IP":"10.0.0.1"},{"IP":"10.0.0.1 "},{"IP":1},{"ip":"10.0.0.1"},"10.0.0.1",{"IP":"10.0.0.1X"}])");
    const picojson::array& a = v.get<picojson::array>();
    EXPECT_TRUE(MatchJsonMember(a[0], "IP", "10.0.0.1"));
    EXPECT_FALSE(MatchJsonMember(a[1], "IP", "10.0.0.1"));  // nothing trimmed
    EXPECT_FALSE(MatchJsonMember(a[2], "IP", "1"));         // not a string
    EXPECT_FALSE(MatchJsonMember(a[3], "IP", "10.0.0.1"));  // case counts
    EXPECT_FALSE(MatchJsonMember(a[4], "IP", "10.0.0.1"));  // not an object
    EXPECT_FALSE(MatchJsonMember(a[5], "IP", "10.0.0.1"));
}

}  // namespace
