// Several threads on several printers; opens racing closes while
// notifications arrive.  Also run under ThreadSanitizer.
#include <atomic>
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

struct Lookup {
    int bank;
    int pmi;
    int id;
    const char* lang;
};

TEST(PrinterConcurrency, SeveralThreadsOnSeveralPrinters) {
    orltest::MediaServer server;
    const int a = ORL_Open(kSerialA, kOpenTypeSerial);
    const int b = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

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
    const int a = ORL_Open(kSerialA, kOpenTypeSerial);
    const int b = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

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

}  // namespace
