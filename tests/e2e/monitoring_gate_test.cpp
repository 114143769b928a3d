// The monitoring calls ask the server for the printer's attribute word first
// and run only when it marks the printer as monitorable (bit 0x20).
#include <string>

#include <gtest/gtest.h>

#include "e2e/monitoring_support.h"

namespace {

struct GateCase {
    const char* name;
    int status;        // of the attribute reply
    const char* body;  // of the attribute reply
    int expected;      // 0: the gate passes; else what every call returns
};
// The case's name, so that the test's name stays the same from build to build.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class MonitoringGate : public ::testing::TestWithParam<GateCase> {
protected:
    e2e::MonitoringServer server_;
};

// Each call gets the scripted reply for its gate request only; later
// requests (the polls) see the stand-in's real word.
TEST_P(MonitoringGate, DecidesEveryMonitoringCall) {
    const GateCase& c = GetParam();
    const int handle = server_.Open();
    ASSERT_GT(handle, 0);
    int (*const calls[])(int) = {ORL_StartMonitoring, ORL_Update, ORL_StopMonitoring};

    if (c.expected == kPrnNoError) {
        for (auto call : calls) {
            server_.ScriptAttributes(c.status, c.body, 1);
            EXPECT_EQ(call(handle), kPrnNoError);
            EXPECT_EQ(server_.SemaphoreExists(), call != ORL_StopMonitoring);
        }
        return;
    }

    // Not monitored: every call stops at the gate, after one request.
    server_.Server().ClearLog();
    for (auto call : calls) {
        server_.ScriptAttributes(c.status, c.body, 1);
        EXPECT_EQ(call(handle), c.expected);
    }
    EXPECT_EQ(server_.AttributeRequests(), 3);
    EXPECT_FALSE(server_.SemaphoreExists());

    // Monitored: a refused update or stop leaves the lock alone.
    ASSERT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    for (auto call : {ORL_Update, ORL_StopMonitoring}) {
        server_.ScriptAttributes(c.status, c.body, 1);
        EXPECT_EQ(call(handle), c.expected);
        EXPECT_TRUE(server_.SemaphoreExists());
    }
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnNoError);
    EXPECT_FALSE(server_.SemaphoreExists());
}

INSTANTIATE_TEST_SUITE_P(AttributeReplies, MonitoringGate,
                         ::testing::Values(GateCase{"LockedAndMonitorable", 200, "48", kPrnNoError},
                                           GateCase{"Monitorable", 200, "32", kPrnNoError},
                                           GateCase{"SpacesAndTrailingText", 200, " \t\r\n33 words", kPrnNoError},
                                           GateCase{"LockedOnly", 200, "16", kPrnErrorNotSupported},
                                           GateCase{"NotANumber", 200, "x32", kPrnErrorNotSupported},
                                           GateCase{"Empty", 200, "", kPrnErrorNotSupported},
                                           GateCase{"Beyond32Bits", 200, "4294967344", kPrnErrorNotSupported},
                                           GateCase{"NotFound", 404, "32", kPrnErrorNotSupported},
                                           GateCase{"ServerError", 500, "32", kPrnErrorNotSupported}),
                         [](const ::testing::TestParamInfo<GateCase>& p) { return std::string(p.param.name); });

TEST(MonitoringGateServer, UnreachableServerGivesServerNotFoundAndKeepsTheLock) {
    e2e::MonitoringServer server;
    const int handle = server.Open();
    ASSERT_GT(handle, 0);
    ASSERT_EQ(ORL_StartMonitoring(handle), kPrnNoError);
    server.StopServer();
    EXPECT_EQ(ORL_Update(handle), kPrnErrorServerNotFound);
    EXPECT_EQ(ORL_StopMonitoring(handle), kPrnErrorServerNotFound);
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnErrorServerNotFound);
    EXPECT_TRUE(server.SemaphoreExists());
}

// A printer opened from a package file has no serial: its attribute path has
// an empty segment, which no server knows.
TEST(MonitoringGateServer, PackagePrinterAsksForAnEmptySerial) {
    orltest::MediaServer server;
    const int handle = ORL_OpenFile(orltest::SamplePackagePath().c_str());
    ASSERT_GT(handle, 0);
    server.ClearLog();
    EXPECT_EQ(ORL_StartMonitoring(handle), kPrnErrorNotSupported);
    const std::vector<std::string> targets = e2e::Targets(server);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], "/api/v1/printers//attributes");
}

}  // namespace
