// Under Wine every loopback sender arrives as 127.0.0.1: a sender's own address shows on Linux only.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ORL_MDL.h"
#include "net/fake_discovery_server.h"
#include "net/listener_test_helpers.h"
#include "net/udp_receiver.h"
#include "net/udp_sender.h"

namespace {

TEST(DatagramSenderAddress, DiscoveryTakesTheServerAddressFromTheReply) {
    udptest::FakeDiscoveryServer server(std::string("{\"Port\":8080}"));
    UDPSender sender;
    std::ostringstream reply;
    std::string serverAddress = "unchanged";
    EXPECT_EQ(13u, sender.Send("{\"XQD\":\"1.1.0\"}", reply, serverAddress));
    EXPECT_EQ("127.0.0.5", serverAddress);
}

TEST(DatagramSenderAddress, ListenerPassesOnTheNotifiersAddressAndPort) {
    udptest::Collector collector;
    UDPReceiver receiver;
    receiver.SetCallback(collector.Callback());
    ASSERT_EQ(kPrnNoError, receiver.Start());
    udptest::Notifier notifier;
    notifier.Send("x");
    ASSERT_TRUE(collector.WaitDelivered(1));
    EXPECT_EQ(kPrnNoError, receiver.Stop());
    const udptest::Delivery d = collector.Got().front();
    EXPECT_EQ("127.0.0.9", d.address);
    EXPECT_EQ(notifier.Port(), d.port);
}

}  // namespace
