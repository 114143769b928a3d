// Discovery replies that come from another loopback address than the
// stand-in's: opening by queue name keeps 127.0.0.1, opening by serial goes to
// the replier, and the log shows the replier.  Linux only: under Wine 8 a
// datagram sent from a socket bound to 127.0.0.x arrives as from 127.0.0.1, so
// the replier cannot be told apart there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/discovery_responder.h"
#include "e2e/e2e_support.h"
#include "support/child_process.h"
#include "support/environment.h"

namespace {

using orltest::kSerialA;
using orltest::kSerialB;

TEST(OpenByQueueName, AsksThisMachinesServer) {
    orltest::MediaServerOptions options;
    options.discovery = false;
    orltest::MediaServer server(options);
    e2e::DiscoveryResponder responder("{\"XQD\":\"1.1.0\",\"Port\":" + std::to_string(server.HttpPort()) + "}",
                                      "127.0.0.2");

    // By queue name the list is asked for at 127.0.0.1, where the server is,
    // and the printer keeps that address for its media requests.
    const int handle = ORL_Open("VX-240 Hall A", kOpenTypeQueueName);
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(e2e::ListXml(handle).rc, kPrnNoError);
    const std::vector<std::string> targets = e2e::Targets(server);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/api/v1/printers");
    EXPECT_EQ(targets[1], e2e::MediaTarget(kSerialA, "format=xml&type=media"));

    // By serial the list is asked for at the replying address, where nothing listens.
    EXPECT_EQ(ORL_Open(kSerialB, kOpenTypeSerial), kPrnErrorServerNotFound);
    EXPECT_EQ(server.RequestLog().size(), 2u);
}

// Opening by queue name when the discovery reply comes from another address.

// Logging to drive args[0]: opens by queue name with the discovery reply
// (HTTP port args[1]) sent from 127.0.0.3.
ORL_TEST_CHILD(OpenByQueueNameFromAnotherAddress) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    const std::string& port = args.at(1);
    int h = 0;
    {
        e2e::DiscoveryResponder responder("{\"XQD\":\"1.1.0\",\"Port\":" + port + "}", "127.0.0.3");
        h = ORL_Open("Proof-B\xC3\xBCro", kOpenTypeQueueName);
    }
    if (h != 1) return 10;
    if (e2e::ListXml(h).rc != kPrnNoError) return 11;
    return 0;
}

TEST(OpenByQueueNameLog, ShowsTheRepliersAddressAndKeepsLocalhost) {
    orltest::MediaServerOptions options;
    options.discovery = false;
    orltest::MediaServer server(options);
    e2e::LogDrive drive;
    const std::string port = std::to_string(server.HttpPort());
    orltest::ChildProcess child("OpenByQueueNameFromAnotherAddress", {drive.Root(), port});
    ASSERT_EQ(child.Join(), 0);
    const std::vector<e2e::LogDrive::Line> expected =
        e2e::OpeningLines("Proof-B\xC3\xBCro", kOpenTypeQueueName, port, kSerialB, "192.168.10.37", "127.0.0.3");
    std::vector<e2e::LogDrive::Line> lines = drive.Lines();
    // ListXml's own two call lines follow.
    ASSERT_GE(lines.size(), expected.size());
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(e2e::Targets(server),
              (std::vector<std::string>{"/api/v1/printers", e2e::MediaTarget(kSerialB, "format=xml&type=media")}));
}

}  // namespace
