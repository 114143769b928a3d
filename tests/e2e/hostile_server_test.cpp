// A hostile or broken server, played by the stand-in, cannot crash, hang or
// exhaust the client: each fault gives the result of a failed request.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <picojson.h>

#include "e2e/e2e_support.h"
#include "e2e/memory_probe.h"
#include "support/child_process.h"
#include "support/environment.h"

namespace {

using orltest::kSerialA;
using orltest::RouteReply;
using Line = e2e::LogDrive::Line;

const std::string kMediaPath = std::string("/api/v1/printers/") + kSerialA + "/media";
const char kListQuery[] = "format=xml&type=media";
const char kBankQuery[] = "bank=1&format=xml&type=media";

RouteReply ForQuery(const std::string& query) {
    RouteReply reply;
    reply.query = query;
    return reply;
}

class HostileServer : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = ORL_Open(kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
    }
    void TearDown() override { ORL_Close(handle_); }

    orltest::MediaServer server_;
    int handle_ = 0;
};

// Nested 200,000 levels deep, a media document used to kill the process in
// the XML reader; now it is a document that does not parse.
TEST_F(HostileServer, DeepDocumentIsMalformed) {
    RouteReply list = ForQuery(kListQuery);
    list.deepLevels = 200000;
    server_.OverrideRoute(kMediaPath, list);
    EXPECT_EQ(e2e::ListXml(handle_).rc, kPrnErrorUnexpected);

    server_.ClearOverrides();
    ASSERT_EQ(e2e::ListXml(handle_).rc, kPrnNoError);
    RouteReply bank = ForQuery(kBankQuery);
    bank.deepLevels = 200000;
    server_.OverrideRoute(kMediaPath, bank);
    EXPECT_EQ(e2e::DataXml(handle_, 1, 1).rc, kPrnErrorUnexpected);
}

// A fresh process opens the sample printer and reads its media list, which
// the stand-in answers with a reply beyond the size cap: a failed request,
// and the peak memory grows by a small multiple of the cap (32 MiB), not
// with the reply.
ORL_TEST_CHILD(ReadListOfHugeReply) {
    const long before = e2e::PeakKiB();
    const int handle = ORL_Open(kSerialA, kOpenTypeSerial);
    if (handle <= 0) return 3;
    if (e2e::ListXml(handle).rc != kPrnErrorMediaList) return 1;
    return !e2e::kMemoryIsMeasurable || e2e::PeakKiB() - before < 4 * 32 * 1024 ? 0 : 2;
}

TEST_F(HostileServer, HugeAndEndlessBodiesFailWithinBoundedMemory) {
    struct Case {
        const char* name;
        std::size_t bodySize;
        bool endless;
        bool chunked;
    };
    const Case cases[] = {
        {"40 MiB body", std::size_t(40) << 20, false, false},
        {"40 MiB chunked body", std::size_t(40) << 20, false, true},
        {"endless chunked body", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteReply reply = ForQuery(kListQuery);
        reply.bodySize = c.bodySize;
        reply.endless = c.endless;
        reply.chunkSize = c.chunked && !c.endless ? 65536 : 0;
        server_.ClearOverrides();
        server_.OverrideRoute(kMediaPath, reply);
        orltest::ChildProcess child("ReadListOfHugeReply");
        EXPECT_EQ(child.Join(), 0);
    }
}

// A status line with a negative code is a malformed reply (400: monitoring
// is then not available, -6), not -1, which callers read as "no server" (-7).
TEST_F(HostileServer, NegativeStatusIsAFailedRequestNotNoServer) {
    RouteReply monitor;
    monitor.raw = "HTTP/1.1 -1 X\r\n\r\n32";
    server_.OverrideRoute(std::string("/api/v1/printers/") + kSerialA + "/attributes", monitor);
    EXPECT_EQ(ORL_StartMonitoring(handle_), kPrnErrorNotSupported);
}

// A JSON number beyond a double is a corrupted reply: -7 with its log line,
// not an unexpected failure.
ORL_TEST_CHILD(OpenLogged) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    return ORL_Open(kSerialA, kOpenTypeSerial) == kPrnErrorServerNotFound ? 0 : 1;
}

TEST(HostileServerJson, NumberBeyondADoubleIsACorruptedReply) {
    orltest::MediaServer server;
    e2e::LogDrive drive;
    const std::string reply = "{\"XQD\":\"1.1.0\",\"Port\":1e999}";
    orltest::DiscoveryReply discovery;
    discovery.mode = orltest::DiscoveryReply::kRaw;
    discovery.raw = reply;
    server.SetDiscoveryReply(discovery);
    orltest::ChildProcess child("OpenLogged", {drive.Root()});
    ASSERT_EQ(child.Join(), 0);
    const std::string request = "{\"XQD\":\"1.1.0\",\"PRN\":\"" + std::string(kSerialA) + "\"}";
    const Line corrupted{"PseudoPrinterManager::findServer",
                         "error: corrupted reply. request: " + request + ", reply: " + reply};
    bool seen = false;
    for (const Line& line : drive.Lines()) seen = seen || line == corrupted;
    EXPECT_TRUE(seen);

    // Anywhere in the printer list.
    server.SetDiscoveryReply(orltest::DiscoveryReply());
    RouteReply list;
    list.body = "{\"printers\":[{\"serial\":\"" + std::string(kSerialA) +
                "\",\"queueName\":\"q\",\"IP\":\"1.2.3.4\",\"modelName\":\"m\",\"firm\":\"f\",\"n\":1e999}]}";
    server.OverrideRoute("/api/v1/printers", list);
    EXPECT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), kPrnErrorServerNotFound);
}

// A serial from the printer list goes into every later request path; one
// that would add a header, split the request line or change the path makes
// the record unusable (-7), and nothing but the list request is sent.
TEST(HostileServerSerial, UnsafeSerialRefusedNormalSerialUnchanged) {
    orltest::MediaServer server;
    auto listWith = [&](const std::string& serial) {
        picojson::object record;
        record["serial"] = picojson::value(serial);
        record["queueName"] = picojson::value(std::string("q"));
        record["IP"] = picojson::value(std::string("10.0.0.9"));
        record["modelName"] = picojson::value(std::string("m"));
        record["firm"] = picojson::value(std::string("f"));
        picojson::object list;
        list["printers"] = picojson::value(picojson::array{picojson::value(record)});
        RouteReply reply;
        reply.body = picojson::value(list).serialize();
        server.ClearOverrides();
        server.OverrideRoute("/api/v1/printers", reply);
        server.ClearLog();
    };
    const char* const refused[] = {
        "VXA\r\nX-Injected: yes",
        "VX B HTTP/1.0",
        "../../admin",
        "a/b",
        "x?y=1",
        "x#y",
        "%2e%2e",
        "..",
        ".",
        "tab\there",
        "del\x7f",
        "nul\x01",
        "back\\slash",
    };
    for (const char* serial : refused) {
        listWith(serial);
        EXPECT_EQ(ORL_Open("10.0.0.9", kOpenTypeIP), kPrnErrorServerNotFound) << serial;
        EXPECT_EQ(e2e::Targets(server), std::vector<std::string>{"/api/v1/printers"}) << serial;
    }

    // Serials of every other printable kind stand in the path as they are.
    const std::string normal = "VX-24_00.117~(A):+@!$&'*,;=\xC3\xA9";
    listWith(normal);
    const int handle = ORL_Open("10.0.0.9", kOpenTypeIP);
    ASSERT_GT(handle, 0);
    e2e::ListXml(handle);
    const std::vector<std::string> targets = e2e::Targets(server);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1], e2e::MediaTarget(normal, kListQuery));
    ORL_Close(handle);
}

}  // namespace
