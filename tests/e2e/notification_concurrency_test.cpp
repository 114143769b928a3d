// Receivers on their delivery threads: order, slow receivers, receivers that
// remove themselves or close their printer, and the table changing while
// notifications stream in.  Also run under ThreadSanitizer.
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/notification_support.h"

namespace {

using namespace notify_test;
using orltest::kSerialA;
using orltest::kSerialB;
using orltest::Notification;

bool Below(ReceiverFunc a, ReceiverFunc b) { return std::less<ReceiverFunc>()(a, b); }

class NotificationConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = ORL_Open(kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
    }
    void Send(const std::string& value) { server_.SendNotification(Notification::UpdatedMedia(kSerialA, value)); }

    orltest::MediaServer server_;
    Calls calls_;
    int handle_ = 0;
};

TEST_F(NotificationConcurrency, ReceiversRunInAddressOrderOnADeliveryThread) {
    Sink sinks[3] = {{&calls_, nullptr}, {&calls_, nullptr}, {&calls_, nullptr}};
    const ReceiverFunc funcs[3] = {&Receiver<0>, &Receiver<1>, &Receiver<2>};
    // Registered in an order of their own.
    for (int i : {2, 0, 1}) ASSERT_EQ(ORL_AddReceiver(handle_, funcs[i], &sinks[i]), kPrnNoError);
    std::vector<int> byAddress = {0, 1, 2};
    std::sort(byAddress.begin(), byAddress.end(), [&](int a, int b) { return Below(funcs[a], funcs[b]); });

    for (const char* value : {"1", "2", "3"}) Send(value);
    ASSERT_TRUE(calls_.WaitForCount(9));

    for (const char* value : {"1", "2", "3"}) {
        SCOPED_TRACE(value);
        const std::vector<Call> calls = calls_.Where(ForUpdated(value));
        ASSERT_EQ(calls.size(), 3u);
        for (std::size_t k = 0; k < calls.size(); ++k) {
            EXPECT_EQ(calls[k].receiver, byAddress[k]);
            EXPECT_EQ(calls[k].context, &sinks[calls[k].receiver]);
            EXPECT_EQ(calls[k].handle, handle_);
            EXPECT_EQ(calls[k].type, kNotifyUpdatedMediaNo);
            // One thread per notification, not the caller's.
            EXPECT_EQ(calls[k].thread, calls[0].thread);
            EXPECT_NE(calls[k].thread, std::this_thread::get_id());
        }
    }
}

// A receiver blocked in one notification holds up neither the listener nor
// the next notification's delivery, to the same receiver or to another printer.
TEST_F(NotificationConcurrency, SlowReceiverDoesNotHoldUpTheNextNotification) {
    const int other = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_GT(other, 0);
    Gate gate;
    Sink slow{&calls_, [&](const Call& c) {
                  if (c.xml == UpdatedText("first")) gate.Wait();
              }};
    Sink plain{&calls_, nullptr};
    GateOpener opener{gate};  // goes before the Sinks, which wait for their calls
    ASSERT_EQ(ORL_AddReceiver(handle_, &Receiver<0>, &slow), kPrnNoError);
    ASSERT_EQ(ORL_AddReceiver(other, &Receiver<1>, &plain), kPrnNoError);

    Send("first");
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("first", 0)));
    Send("second");
    server_.SendNotification(Notification::UpdatedMedia(kSerialB, "other"));
    EXPECT_TRUE(calls_.WaitFor(ForUpdated("second", 0)));
    EXPECT_TRUE(calls_.WaitFor(ForUpdated("other", 1)));
    gate.Open();
}

// A receiver removed after a delivery copied the table is still called for
// that delivery, and only for deliveries that copied it before.
TEST_F(NotificationConcurrency, RemovedReceiverIsStillCalledForCopiesTakenBefore) {
    const ReceiverFunc low = Below(&Receiver<0>, &Receiver<1>) ? &Receiver<0> : &Receiver<1>;
    const ReceiverFunc high = low == &Receiver<0> ? &Receiver<1> : &Receiver<0>;
    const int lowId = low == &Receiver<0> ? 0 : 1;
    const int highId = 1 - lowId;
    Gate gate;
    Sink blocker{&calls_, [&](const Call& c) {
                     if (c.xml == UpdatedText("1")) gate.Wait();
                 }};
    Sink target{&calls_, nullptr};
    GateOpener opener{gate};
    ASSERT_EQ(ORL_AddReceiver(handle_, low, &blocker), kPrnNoError);
    ASSERT_EQ(ORL_AddReceiver(handle_, high, &target), kPrnNoError);

    Send("1");
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("1", lowId)));  // the delivery of 1 has its copy
    EXPECT_EQ(ORL_RemoveReceiver(handle_, high), kPrnNoError);
    Send("2");
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("2", lowId)));
    gate.Open();
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("1", highId)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const std::vector<Call> targetCalls = calls_.Where([&](const Call& c) { return c.receiver == highId; });
    ASSERT_EQ(targetCalls.size(), 1u);
    EXPECT_EQ(targetCalls[0].xml, UpdatedText("1"));
}

// A receiver that removes itself in its call: it is still called for the
// deliveries that copied the table before, and for no later one.
TEST_F(NotificationConcurrency, ReceiverRemovesItselfDuringItsCall) {
    Gate gate;
    Counter removals;  // removals that gave kPrnNoError
    Sink self{&calls_, [&](const Call& c) {
                  if (c.xml == UpdatedText("1")) gate.Wait();
                  if (ORL_RemoveReceiver(c.handle, &Receiver<0>) == kPrnNoError) removals.Add();
              }};
    Sink witness{&calls_, nullptr};
    GateOpener opener{gate};
    ASSERT_EQ(ORL_AddReceiver(handle_, &Receiver<0>, &self), kPrnNoError);
    ASSERT_EQ(ORL_AddReceiver(handle_, &Receiver<1>, &witness), kPrnNoError);

    Send("1");
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("1", 0)));
    Send("2");  // copied while the receiver is still registered
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("2", 0)));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("2", 1)));
    // The call is recorded before its hook removes the receiver.
    ASSERT_TRUE(removals.WaitFor(1));
    Send("3");  // after its removal
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("3", 1)));
    gate.Open();
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("1", 1)));
    // Removing what is gone is kPrnNoError as well.
    EXPECT_TRUE(removals.WaitFor(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    EXPECT_TRUE(calls_.Where(ForUpdated("3", 0)).empty());
    EXPECT_EQ(calls_.Where([](const Call& c) { return c.receiver == 0; }).size(), 2u);
    EXPECT_EQ(removals.Value(), 2);
    // It may register again from its own printer's delivery, and is called again.
    EXPECT_EQ(ORL_AddReceiver(handle_, &Receiver<0>, &witness), kPrnNoError);
    Send("4");
    EXPECT_TRUE(calls_.WaitFor(ForUpdated("4", 0)));
}

// A receiver that closes its own printer in its call: the rest of that
// delivery still runs, the listener stops and starts again on the next open.
TEST_F(NotificationConcurrency, ReceiverClosesItsPrinterDuringItsCall) {
    const ReceiverFunc low = Below(&Receiver<0>, &Receiver<1>) ? &Receiver<0> : &Receiver<1>;
    const ReceiverFunc high = low == &Receiver<0> ? &Receiver<1> : &Receiver<0>;
    const int highId = low == &Receiver<0> ? 1 : 0;
    std::atomic<int> closeResult{1};
    Sink closer{&calls_, [&](const Call& c) { closeResult = ORL_Close(c.handle); }};
    Sink after{&calls_, nullptr};
    ASSERT_EQ(ORL_AddReceiver(handle_, low, &closer), kPrnNoError);
    ASSERT_EQ(ORL_AddReceiver(handle_, high, &after), kPrnNoError);

    Send("1");
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("1", highId)));
    EXPECT_EQ(closeResult.load(), kPrnNoError);
    EXPECT_EQ(ORL_AddReceiver(handle_, high, &after), kPrnErrorHandleNotFound);

    // The last user's stop ran on the delivery thread; the next open starts
    // the listener again.
    ASSERT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), handle_);
    ASSERT_EQ(ORL_AddReceiver(handle_, high, &after), kPrnNoError);
    Send("2");
    EXPECT_TRUE(calls_.WaitFor(ForUpdated("2", highId)));
    EXPECT_TRUE(calls_.Where(ForUpdated("2", 1 - highId)).empty());
}

// Receivers added and removed on several threads while notifications stream
// in; the receiver that stays is called for each delivery exactly once.
TEST_F(NotificationConcurrency, TableChangesWhileNotificationsStream) {
    Sink steady{&calls_, nullptr};
    Sink coming{&calls_, nullptr};
    ASSERT_EQ(ORL_AddReceiver(handle_, &Receiver<0>, &steady), kPrnNoError);

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> changers;
    for (int t = 0; t < 2; ++t) {
        changers.emplace_back([&, t] {
            const ReceiverFunc func = t == 0 ? &Receiver<1> : &Receiver<2>;
            while (!done) {
                const int added = ORL_AddReceiver(handle_, func, &coming);
                if (added != kPrnNoError) ++wrong;
                if (ORL_RemoveReceiver(handle_, func) != kPrnNoError) ++wrong;
            }
        });
    }
    const int kCount = 60;
    for (int i = 0; i < kCount; ++i) Send(std::to_string(i));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated(std::to_string(kCount - 1), 0)));
    done = true;
    for (std::thread& t : changers) t.join();

    EXPECT_EQ(wrong.load(), 0);
    std::map<std::string, int> perText;
    for (const Call& c : calls_.Where([](const Call& c) { return c.receiver == 0; })) ++perText[c.xml];
    for (const auto& entry : perText) EXPECT_EQ(entry.second, 1) << entry.first;
}

}  // namespace
