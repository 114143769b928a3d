// A datagram flood neither exhausts the client's memory nor leaves it
// delivering stale notifications long after; a burst at a rate the
// receivers keep up with loses nothing.  Also run under ThreadSanitizer.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/memory_probe.h"
#include "e2e/notification_support.h"

namespace {

using namespace notify_test;
using orltest::kSerialA;
using orltest::kSerialB;
using orltest::Notification;

std::string Datagram(const std::string& serial, const std::string& value) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><serial>" + serial + "</serial><updatedMediaNo>" + value +
           "</updatedMediaNo></data>";
}

class NotificationFloodConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = ORL_Open(kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
    }
    void TearDown() override { ORL_Close(handle_); }

    orltest::MediaServer server_;
    Calls calls_;
    int handle_ = 0;
};

// Receivers taking 1 ms each against 300,000 datagrams as fast as loopback
// carries them: the threads and the queues stay bounded, so memory grows by
// a few MB, and a notification sent after the flood arrives once the bounded
// queues have drained instead of behind every datagram of the flood.
TEST_F(NotificationFloodConcurrency, MemoryStaysBoundedAndDeliveryCatchesUp) {
    std::atomic<long> delivered{0};
    Sink slow{&calls_, [&](const Call& c) {
                  if (c.xml == UpdatedText("after")) return;
                  ++delivered;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }};
    ASSERT_EQ(ORL_AddReceiver(handle_, &Receiver<0>, &slow), kPrnNoError);
    const long before = e2e::ResidentKiB();

    std::vector<std::string> payloads;
    for (int i = 0; i < 64; ++i) payloads.push_back(Datagram(kSerialA, "flood" + std::to_string(i)));
    // Far more than the bounded queues hold (1024 datagrams; 8 running and
    // 256 waiting deliveries per printer): a plain Linux build sends all
    // 300,000, the stand-in under Wine about 50,000 in the same time.
    const long sent = server_.FloodNotifications(payloads, 300000);
    EXPECT_GT(sent, 20000);
    const long grown = e2e::ResidentKiB() - before;
    RecordProperty("grown_kib", static_cast<int>(grown));
    if (e2e::kMemoryIsMeasurable) {
        EXPECT_LT(grown, 48 * 1024) << "KiB grown during the flood";
    }

    // What is still queued when the flood ends is bounded and drains in well
    // under a second on an idle machine, in a few seconds under
    // ThreadSanitizer on a loaded one; a backlog of the whole flood would
    // take at least sent / 8 ms (eight delivery threads, 1 ms a call), 37 s
    // for the 300,000 an unsanitized build sends.  The datagram is sent again
    // every 500 ms: while the listener's socket buffer is still full of the
    // flood, the system drops it before the library sees it.
    bool arrived = false;
    int sends = 0;
    while (sends < 60 && !arrived) {
        server_.SendNotification(Notification::UpdatedMedia(kSerialA, "after"));
        ++sends;
        arrived = calls_.WaitFor(ForUpdated("after", 0), std::chrono::milliseconds(500));
    }
    RecordProperty("after_sends", sends);
    EXPECT_TRUE(arrived);
    EXPECT_LT(delivered.load(), sent);
}

// 200 notifications to each of two printers, 50 us apart (as fast as the
// system's socket buffer keeps every datagram), receivers that keep up:
// every one arrives, once.
TEST_F(NotificationFloodConcurrency, BurstAtAKeptUpRateLosesNothing) {
    const int other = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_GT(other, 0);
    Sink sink{&calls_, nullptr};
    ASSERT_EQ(ORL_AddReceiver(handle_, &Receiver<0>, &sink), kPrnNoError);
    ASSERT_EQ(ORL_AddReceiver(other, &Receiver<1>, &sink), kPrnNoError);
    std::vector<std::string> payloads;
    for (int i = 0; i < 200; ++i) {
        payloads.push_back(Datagram(kSerialA, std::to_string(i)));
        payloads.push_back(Datagram(kSerialB, std::to_string(i)));
    }
    ASSERT_EQ(server_.FloodNotifications(payloads, 400, 50), 400);
    ASSERT_TRUE(calls_.WaitForCount(400, std::chrono::milliseconds(10000))) << calls_.All().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls_.All().size(), 400u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(calls_.Where(ForUpdated(std::to_string(i), 0)).size(), 1u) << i;
        EXPECT_EQ(calls_.Where(ForUpdated(std::to_string(i), 1)).size(), 1u) << i;
    }
    ORL_Close(other);
}

}  // namespace
