// Several threads on several printers; opens racing closes while
// notifications arrive; a slow download beside other calls.  Also run under
// ThreadSanitizer.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace {

using orltest::kSerialA;
using orltest::kSerialB;

// The arguments of one DataText call apart from the handle.
struct Lookup {
    int bank;
    int pmi;
    int id;
    const char* lang;
};

TEST(PrinterConcurrency, SeveralThreadsOnSeveralPrinters) {
    orltest::MediaServer server;
    int a = 0, b = 0;
    ASSERT_NO_FATAL_FAILURE(e2e::OpenBothPrinters(&a, &b));

    const std::vector<Lookup> lookups = {{1, 1, 204, "de"},  {1, 2, 1022, "en"}, {2, 1, 2001, ""},
                                         {5, 2, 1015, "ja"}, {3, 1, 204, "en"},  {1, 1, 2011, ""}};
    // What each lookup gives when asked alone.
    std::map<std::tuple<int, int>, e2e::Text> expected;
    for (int h : {a, b})
        for (std::size_t i = 0; i < lookups.size(); ++i) {
            const Lookup& l = lookups[i];
            expected[std::make_tuple(h, static_cast<int>(i))] = e2e::DataText(h, l.bank, l.pmi, l.id, l.lang);
        }
    const std::string listA = e2e::ListXml(a).value;
    const std::string listB = e2e::ListXml(b).value;

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const int h = t % 2 == 0 ? a : b;
            for (int round = 0; round < 15; ++round) {
                const int i = (t + round) % static_cast<int>(lookups.size());
                const Lookup& l = lookups[i];
                const e2e::Text got = e2e::DataText(h, l.bank, l.pmi, l.id, l.lang);
                const e2e::Text& want = expected[std::make_tuple(h, i)];
                if (got.rc != want.rc || got.value != want.value) ++mismatches;
                if (e2e::ListXml(h).value != (h == a ? listA : listB)) ++mismatches;
                if (ORL_Open(h == a ? kSerialA : kSerialB, kOpenTypeSerial) != h) ++mismatches;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Counts deliveries; global so that it outlives any delivery still running.
std::atomic<int> gDelivered{0};
void CountingReceiver(int, int, const char*, void*) { ++gDelivered; }

TEST(ListenerConcurrency, OpenRacesCloseWhileNotificationsArrive) {
    orltest::MediaServer server;
    int a = 0, b = 0;
    ASSERT_NO_FATAL_FAILURE(e2e::OpenBothPrinters(&a, &b));

    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread notifier([&] {
        while (!done) {
            server.SendNotification(orltest::Notification::UpdatedMedia(kSerialA, std::to_string(sent.load())));
            server.SendNotification(orltest::Notification::CurrentBank(kSerialB, "1"));
            ++sent;
        }
    });
    // The closes and opens below overlap at least this many notifications.
    const int kOverlap = 30;
    while (sent < 3) std::this_thread::yield();
    const int sentBefore = sent;

    std::atomic<int> wrongHandles{0};
    auto cycle = [&](const char* serial, int handle) {
        for (int round = 0; round < 50 || (sent < sentBefore + kOverlap && round < 5000); ++round) {
            ORL_Close(handle);
            if (ORL_Open(serial, kOpenTypeSerial) != handle) ++wrongHandles;
            // A reopened printer has no receivers: register one again.
            const int rc = ORL_AddReceiver(handle, &CountingReceiver, nullptr);
            if (rc != kPrnNoError && rc != kPrnErrorNotSupported) ++wrongHandles;
        }
    };
    std::thread closerA(cycle, kSerialA, a);
    std::thread closerB(cycle, kSerialB, b);
    std::thread reader([&] {
        for (int round = 0; round < 50; ++round) {
            const int rc = e2e::DataText(a, 1, 1, 204).rc;
            if (rc != kPrnNoError && rc != kPrnErrorHandleNotFound) ++wrongHandles;
        }
    });
    closerA.join();
    closerB.join();
    reader.join();
    done = true;
    notifier.join();

    EXPECT_EQ(wrongHandles.load(), 0);
    EXPECT_EQ(e2e::NotificationPortSockets(), 1);
    ORL_Close(a);
    ORL_Close(b);
    EXPECT_EQ(e2e::NotificationPortSockets(), 0);  // every start was matched by one stop
}

// A slow download holds only its own printer: other printers, opens, lookups
// and the close of that printer go on meanwhile, and the slow call, which found
// its printer before the close, finishes on it normally.
TEST(MediaConcurrency, SlowDownloadHoldsOnlyItsPrinter) {
    orltest::MediaServer server;
    int a = 0, b = 0;
    ASSERT_NO_FATAL_FAILURE(e2e::OpenBothPrinters(&a, &b));
    orltest::RouteReply slow;
    slow.delayMs = 2000;
    slow.body = "<data><count>0</count><Series>slow</Series></data>";
    slow.query = std::string("format=xml&type=media");
    server.OverrideRoute("/api/v1/printers/" + std::string(kSerialA) + "/media", slow);

    std::atomic<bool> done{false};
    int slowRc = 1;
    char slowBuf[64] = "#";
    std::thread caller([&] {
        int size = sizeof slowBuf;
        slowRc = ORL_GetMPSList(a, 4, &size, slowBuf, "");
        done = true;
    });
    // Wait until the slow request has reached the server.
    const std::string target = e2e::MediaTarget(kSerialA, "format=xml&type=media");
    for (int i = 0; i < 200; ++i) {
        const std::vector<std::string> t = e2e::Targets(server);
        if (std::find(t.begin(), t.end(), target) != t.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(e2e::ListText(b, 4).value, "VX-160");
    EXPECT_EQ(ORL_Open(kSerialB, kOpenTypeSerial), b);
    EXPECT_EQ(ORL_Close(a), kPrnNoError);
    EXPECT_EQ(e2e::ListXml(a).rc, kPrnErrorHandleNotFound);
    EXPECT_FALSE(done.load());
    caller.join();
    EXPECT_EQ(slowRc, kPrnNoError);
    EXPECT_STREQ(slowBuf, "slow");
}

}  // namespace
