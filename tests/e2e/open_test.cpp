// Opening printers: handles, open types, the printer query, the discovery
// request and how keys are matched.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/child_process.h"
#include "support/environment.h"

namespace {

using orltest::kSerialA;
using orltest::kSerialB;

// Each test gets its own server_, since the framework builds a new fixture object per test. The
// ORL_ calls take no context argument and the tests expect the first printer to get handle 1, so a
// test must start with a library that holds no entries from an earlier one.
class Open : public ::testing::Test {
protected:
    orltest::MediaServer server_;
};

// Handles are numbered in the order in which printers are first opened. The key is looked up among
// the known entries before anything is sent, so the datagram count stays at 1 through three
// further opens of the same printer.
TEST_F(Open, SameKeyTwiceGivesOneHandleAndOneDiscovery) {
    const int handle = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), handle);
    EXPECT_EQ(server_.DiscoveryLog().size(), 1u);
    // Another kind of key of the same printer finds the same entry.
    EXPECT_EQ(ORL_Open("192.168.10.21", kOpenTypeIP), handle);
    EXPECT_EQ(ORL_Open("VX-240 Hall A", kOpenTypeQueueName), handle);
    EXPECT_EQ(server_.DiscoveryLog().size(), 1u);
    EXPECT_EQ(ORL_Open(kSerialB, kOpenTypeSerial), 2);
}

TEST_F(Open, CloseKeepsTheHandleForTheNextOpen) {
    const int handle = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(e2e::ListXml(handle).rc, kPrnNoError);
    EXPECT_EQ(ORL_GetRawTrv(handle), nullptr);  // no raw data, open or not

    EXPECT_EQ(ORL_Close(handle), kPrnNoError);
    EXPECT_EQ(ORL_Close(handle), kPrnNoError);  // closing twice, or closing nothing, is fine
    EXPECT_EQ(ORL_Close(77), kPrnNoError);
    EXPECT_EQ(e2e::ListXml(handle).rc, kPrnErrorHandleNotFound);
    EXPECT_EQ(e2e::DataText(handle, 1, 1, 204).rc, kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_AddReceiver(handle, nullptr, nullptr), kPrnErrorHandleNotFound);
    // On an open handle a null function is a bad parameter, but the handle is judged first, so a
    // closed one gives kPrnErrorHandleNotFound.
    EXPECT_EQ(ORL_RemoveReceiver(handle, nullptr), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_Update(handle), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_WriteIccProfileToFile(handle, 1, 1, 0, "/tmp"), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_WriteAllIccProfilesToFile(handle, "/tmp"), kPrnErrorHandleNotFound);
    EXPECT_EQ(ORL_GetRawTrv(handle), nullptr);
    EXPECT_EQ(ORL_GetRawZel(handle), nullptr);
    EXPECT_EQ(ORL_ExportTRVFile(handle), kPrnErrorNotSupported);

    server_.ClearLog();
    EXPECT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), handle);
    EXPECT_TRUE(server_.DiscoveryLog().empty());
    EXPECT_EQ(e2e::ListXml(handle).rc, kPrnNoError);
}

// Handle 5 was not opened, so the first two calls have two reasons to fail. Getting
// kPrnErrorBadParam rather than kPrnErrorHandleNotFound proves which check comes first.
TEST_F(Open, PathArgumentsAreCheckedBeforeTheHandle) {
    EXPECT_EQ(ORL_WriteIccProfileToFile(5, 1, 1, 0, nullptr), kPrnErrorBadParam);
    EXPECT_EQ(ORL_WriteAllIccProfilesToFile(5, nullptr), kPrnErrorBadParam);
    EXPECT_EQ(ORL_OpenFile(nullptr), kPrnErrorBadParam);
}

// Unknown open types and a null key are refused before discovery. Both logs are checked because an
// open talks to the server in two ways: by datagram to find it, then by HTTP for the printer list.
TEST_F(Open, RefusedArgumentsSendNothing) {
    EXPECT_EQ(ORL_Open(kSerialA, 3), kPrnErrorBadParam);
    EXPECT_EQ(ORL_Open(kSerialA, -1), kPrnErrorBadParam);
    EXPECT_EQ(ORL_Open(nullptr, kOpenTypeSerial), kPrnErrorBadParam);
    EXPECT_TRUE(server_.DiscoveryLog().empty());
    EXPECT_TRUE(server_.RequestLog().empty());
}

// A failure is not cached: the second try for the same key sends a second datagram. It uses up no
// number either, so the first printer that does open still gets handle 1.
TEST_F(Open, FailedOpenLeavesNoEntryAndIsNotRemembered) {
    EXPECT_EQ(ORL_Open("NOSUCHSERIAL", kOpenTypeSerial), kPrnErrorServerNotFound);
    EXPECT_EQ(ORL_Open("NOSUCHSERIAL", kOpenTypeSerial), kPrnErrorServerNotFound);
    EXPECT_EQ(server_.DiscoveryLog().size(), 2u);
    EXPECT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), 1);
    EXPECT_EQ(ORL_GetRawZel(2), nullptr);
}

struct KeyCase {
    const char* name;
    const char* key;
    int openType;
    bool opens;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Open already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class OpenKeys : public Open, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(OpenKeys, MatchExactlyOnTheOpenTypesMember) {
    const KeyCase& c = GetParam();
    const int handle = ORL_Open(c.key, c.openType);
    if (c.opens)
        EXPECT_EQ(handle, 1);
    else
        EXPECT_EQ(handle, kPrnErrorServerNotFound);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenKeys,
                         ::testing::Values(KeyCase{"ByIP", "192.168.10.21", kOpenTypeIP, true},
                                           KeyCase{"ByQueue", "VX-240 Hall A", kOpenTypeQueueName, true},
                                           KeyCase{"BySerial", "VX2400117", kOpenTypeSerial, true},
                                           KeyCase{"Utf8Queue", "Proof-B\xC3\xBCro", kOpenTypeQueueName, true},
                                           KeyCase{"CodePageQueue", "Proof-B\xFCro", kOpenTypeQueueName, true},
                                           KeyCase{"LetterCaseCounts", "vx2400117", kOpenTypeSerial, false},
                                           KeyCase{"NothingTrimmed", "192.168.10.21 ", kOpenTypeIP, false},
                                           KeyCase{"OtherMemberNotCompared", "VX2400117", kOpenTypeIP, false},
                                           KeyCase{"EmptyKey", "", kOpenTypeSerial, false}),
                         [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

TEST_F(Open, DiscoveryRequestNamesTheEscapedKey) {
    ORL_Open(kSerialA, kOpenTypeSerial);
    ORL_Open(
        "a\"b\\c\td\x1f"
        "e",
        kOpenTypeSerial);
    ORL_Open("Proof-B\xC3\xBCro", kOpenTypeQueueName);
    const std::vector<orltest::LoggedDatagram> log = server_.DiscoveryLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].data, "{\"XQD\":\"1.1.0\",\"PRN\":\"VX2400117\"}");
    EXPECT_EQ(log[1].data, "{\"XQD\":\"1.1.0\",\"PRN\":\"a\\\"b\\\\c\\u0009d\\u001Fe\"}");
    EXPECT_EQ(log[2].data, "{\"XQD\":\"1.1.0\",\"PRN\":\"Proof-B\xC3\xBCro\"}");
}

// A key with a quotation mark and a reverse solidus: escaped in the discovery
// request, compared with the record's value as it is.
TEST(KeyMatch, EscapedInTheRequestComparedUnescaped) {
    orltest::MediaServer server;
    orltest::RouteReply list;
    list.body =
        "{\"printers\":[{\"queueName\":\"q\\\\\\\"x\",\"IP\":\"1\",\"serial\":\"VX2400117\",\"modelName\":\"M\","
        "\"firm\":\"F\"}]}";
    server.OverrideRoute("/api/v1/printers", list);
    EXPECT_EQ(ORL_Open("q\\\"x", kOpenTypeQueueName), 1);
    ASSERT_EQ(server.DiscoveryLog().size(), 1u);
    EXPECT_EQ(server.DiscoveryLog()[0].data, "{\"XQD\":\"1.1.0\",\"PRN\":\"q\\\\\\\"x\"}");
}

// Printer-list replies, judged by type and members.
const char kRecordA[] =
    "{\"queueName\":\"Q\",\"IP\":\"10.0.0.9\",\"serial\":\"VX2400117\",\"modelName\":\"M\",\"firm\":\"F\"}";
const char kRecordB[] =
    "{\"queueName\":\"Q\",\"IP\":\"10.0.0.9\",\"serial\":\"VX1600388\",\"modelName\":\"M\",\"firm\":\"F\"}";

struct ListCase {
    const char* name;
    int status;
    std::string body;
    int expected;  // 1 (the handle) or a code
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PrinterList : public Open, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PrinterList, Judgement) {
    const ListCase& c = GetParam();
    orltest::RouteReply reply;
    reply.status = c.status;
    reply.body = c.body;
    server_.OverrideRoute("/api/v1/printers", reply);
    EXPECT_EQ(ORL_Open("10.0.0.9", kOpenTypeIP), c.expected);
    if (c.expected > 0) {
        // The first matching record is taken: its serial names the media path.
        server_.ClearLog();
        ASSERT_EQ(e2e::ListXml(c.expected).rc, kPrnNoError);
        EXPECT_EQ(e2e::Targets(server_).at(0), e2e::MediaTarget(kSerialA, "format=xml&type=media"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterList,
    ::testing::Values(
        ListCase{"Status404", 404, std::string("{\"printers\":[") + kRecordA + "]}", kPrnErrorServerNotFound},
        ListCase{"NotJson", 200, "printers", kPrnErrorServerNotFound},
        ListCase{"Array", 200, std::string("[") + kRecordA + "]", kPrnErrorServerNotFound},
        ListCase{"PrintersNotArray", 200, std::string("{\"printers\":") + kRecordA + "}", kPrnErrorServerNotFound},
        ListCase{"EmptyArray", 200, "{\"printers\":[]}", kPrnErrorServerNotFound},
        ListCase{"MatchLacksFirm", 200,
                 "{\"printers\":[{\"queueName\":\"Q\",\"IP\":\"10.0.0.9\",\"serial\":\"S\",\"modelName\":\"M\"}]}",
                 kPrnErrorServerNotFound},
        ListCase{"MatchHasNumericModel", 200,
                 "{\"printers\":[{\"queueName\":\"Q\",\"IP\":\"10.0.0.9\",\"serial\":\"S\",\"modelName\":1,"
                 "\"firm\":\"F\"}]}",
                 kPrnErrorServerNotFound},
        ListCase{"FirstOfTwoMatches", 200, std::string("{\"printers\":[") + kRecordA + "," + kRecordB + "]}", 1},
        ListCase{"UnusableRecordsPassedOver", 200,
                 std::string("{\"printers\":[7,\"10.0.0.9\",{\"serial\":\"X\"},{\"IP\":10},") + kRecordA + "]}", 1},
        ListCase{"BodyBrokenOffAfterARecord", 200, std::string("{\"printers\":[") + kRecordA + ",{\"IP\":", 1}),
    [](const ::testing::TestParamInfo<ListCase>& p) { return std::string(p.param.name); });

}  // namespace
