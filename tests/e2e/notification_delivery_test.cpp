// Which printer a notification reaches, the registration of receivers, and
// receivers that throw.
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/notification_support.h"
#include "support/environment.h"

namespace {

using namespace notify_test;
using orltest::kSerialA;
using orltest::kSerialB;
using orltest::Notification;

// A short pause after the call that should come last, so that a call that
// should not come at all has had its chance.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

class NotificationDelivery : public ::testing::Test {
protected:
    orltest::MediaServer server_;
    Calls calls_;
};

// The printer list names printer A at a new IP address, so that opening that
// address makes a second table entry with A's serial.
void ListPrinterAAt(orltest::MediaServer& server, const std::string& ip) {
    orltest::RouteReply reply;
    reply.times = 1;
    reply.headers = {"Content-Type: application/json"};
    reply.body = std::string("{\"printers\":[{\"queueName\":\"VX-240 Moved\",\"IP\":\"") + ip + "\",\"serial\":\"" +
                 kSerialA + "\",\"modelName\":\"VX-240\",\"firm\":\"2.14.0\"}]}";
    server.OverrideRoute("/api/v1/printers", reply);
}

TEST_F(NotificationDelivery, ClosedPrinterGetsNothingEvenWhenOpenUnderAHigherHandle) {
    const int first = ORL_Open("192.168.10.21", kOpenTypeIP);
    ASSERT_EQ(first, 1);
    ListPrinterAAt(server_, "10.1.2.3");
    const int second = ORL_Open("10.1.2.3", kOpenTypeIP);
    ASSERT_EQ(second, 2);
    const int other = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_EQ(other, 3);
    Sink firstSink{&calls_, nullptr}, secondSink{&calls_, nullptr}, otherSink{&calls_, nullptr};
    // The same function on several printers, each with its own context.
    ASSERT_EQ(ORL_AddReceiver(first, &Receiver<0>, &firstSink), kPrnNoError);
    ASSERT_EQ(ORL_AddReceiver(second, &Receiver<0>, &secondSink), kPrnNoError);
    ASSERT_EQ(ORL_AddReceiver(other, &Receiver<0>, &otherSink), kPrnNoError);

    // The lowest handle with the serial takes the notification.
    server_.SendNotification(Notification::UpdatedMedia(kSerialA, "1"));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("1")));

    // Closed, it takes it still, and drops it.
    ASSERT_EQ(ORL_Close(first), kPrnNoError);
    server_.SendNotification(Notification::UpdatedMedia(kSerialA, "2"));
    server_.SendNotification(Notification::UpdatedMedia(kSerialB, "3"));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("3")));
    Settle();

    const std::vector<Call> calls = calls_.All();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].handle, first);
    EXPECT_EQ(calls[0].context, &firstSink);
    EXPECT_EQ(calls[1].handle, other);
    EXPECT_EQ(calls[1].context, &otherSink);
}

TEST_F(NotificationDelivery, EmptySerialGoesToTheFirstPackagePrinter) {
    const int printer = ORL_Open(kSerialA, kOpenTypeSerial);
    const int package1 = ORL_OpenFile(orltest::SamplePackagePath().c_str());
    const int package2 = ORL_OpenFile(orltest::SamplePackagePath().c_str());
    ASSERT_GT(printer, 0);
    ASSERT_GT(package1, 0);
    ASSERT_GT(package2, package1);
    Sink sink{&calls_, nullptr};
    for (int h : {printer, package1, package2}) ASSERT_EQ(ORL_AddReceiver(h, &Receiver<0>, &sink), kPrnNoError);

    server_.SendNotification(Notification::UpdatedMedia("", "1"));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("1")));
    ASSERT_EQ(ORL_Close(package1), kPrnNoError);
    server_.SendNotification(Notification::UpdatedMedia("", "2"));
    server_.SendNotification(Notification::UpdatedMedia(kSerialA, "3"));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("3")));
    Settle();

    const std::vector<Call> calls = calls_.All();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].handle, package1);
    EXPECT_EQ(calls[1].handle, printer);
}

TEST_F(NotificationDelivery, RegistrationResults) {
    e2e::LogDrive drive;
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", drive.Root());
    const int handle = ORL_Open(kSerialA, kOpenTypeSerial);
    const int marker = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    ASSERT_GT(marker, 0);
    Sink first{&calls_, nullptr}, second{&calls_, nullptr}, markerSink{&calls_, nullptr};
    ASSERT_EQ(ORL_AddReceiver(marker, &Receiver<2>, &markerSink), kPrnNoError);
    // Notifications are handled one after another: once the marker that
    // follows has arrived, the one before it has been handled.
    auto sendUnheard = [&](const std::string& markerValue) {
        server_.SendNotification(Notification::UpdatedMedia(kSerialA, "unheard"));
        server_.SendNotification(Notification::UpdatedMedia(kSerialB, markerValue));
        ASSERT_TRUE(calls_.WaitFor(ForUpdated(markerValue, 2)));
    };

    // Without receivers a notification is not even logged.
    sendUnheard("m1");

    EXPECT_EQ(ORL_AddReceiver(handle, nullptr, &first), kPrnErrorBadParam);
    EXPECT_EQ(ORL_AddReceiver(handle, &Receiver<0>, &first), kPrnNoError);
    EXPECT_EQ(ORL_AddReceiver(handle, &Receiver<0>, &second), kPrnErrorAlreadyExists);
    EXPECT_EQ(ORL_AddReceiver(handle, &Receiver<0>, nullptr), kPrnErrorAlreadyExists);
    EXPECT_EQ(ORL_RemoveReceiver(handle, &Receiver<1>), kPrnNoError);  // never registered
    EXPECT_EQ(ORL_RemoveReceiver(handle, nullptr), kPrnErrorBadParam);
    EXPECT_EQ(ORL_AddReceiver(handle + 7, &Receiver<0>, &first), kPrnErrorHandleNotFound);

    server_.SendNotification(Notification::UpdatedMedia(kSerialA, "1"));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("1")));
    EXPECT_EQ(calls_.Where(ForUpdated("1")).at(0).context, &first);  // the first context stays

    // Removed: no longer called.
    EXPECT_EQ(ORL_RemoveReceiver(handle, &Receiver<0>), kPrnNoError);
    EXPECT_EQ(ORL_AddReceiver(handle, &Receiver<1>, &second), kPrnNoError);
    server_.SendNotification(Notification::UpdatedMedia(kSerialA, "2"));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("2")));

    // Closing forgets the receivers: opened again, the printer has none.
    EXPECT_EQ(ORL_Close(handle), kPrnNoError);
    EXPECT_EQ(ORL_AddReceiver(handle, &Receiver<0>, &first), kPrnErrorHandleNotFound);
    ASSERT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), handle);
    sendUnheard("m2");
    EXPECT_EQ(ORL_AddReceiver(handle, &Receiver<0>, &first), kPrnNoError);  // not -9
    server_.SendNotification(Notification::UpdatedMedia(kSerialA, "3"));
    ASSERT_TRUE(calls_.WaitFor(ForUpdated("3")));
    Settle();

    const std::vector<Call> calls = calls_.Where([handle](const Call& c) { return c.handle == handle; });
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].receiver, 0);
    EXPECT_EQ(calls[1].receiver, 1);
    EXPECT_EQ(calls[1].context, &second);
    EXPECT_EQ(calls[2].receiver, 0);
    for (const Call& c : calls) EXPECT_NE(c.xml, UpdatedText("unheard"));

    // Three deliveries to A and two markers, one log line each.
    std::size_t notifyLines = 0;
    for (const e2e::LogDrive::Line& line : drive.Lines())
        if (line.function == "PseudoPrinter::Notify") ++notifyLines;
    EXPECT_EQ(notifyLines, 5u);
}

// Never destroyed: a delivery may still run when the test ends.
Calls& ThrowCalls() {
    static Calls* calls = new Calls;
    return *calls;
}

// Records its call, then throws.
template <int N>
void ThrowingReceiver(int handle, int type, const char* xml, void* context) {
    ThrowCalls().Add(Call{N, handle, type, xml ? xml : "(null)", context, std::this_thread::get_id()});
    if (N == 0) throw std::runtime_error("receiver failed");
    throw N;
}

// A receiver that ends with an exception does not stop the receivers after
// it, nor later deliveries.
TEST(NotificationReceiverFault, ReceiverThatThrowsDoesNotStopTheOthers) {
    orltest::MediaServer server;
    const int handle = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(ORL_AddReceiver(handle, &ThrowingReceiver<0>, nullptr), kPrnNoError);
    ASSERT_EQ(ORL_AddReceiver(handle, &ThrowingReceiver<1>, nullptr), kPrnNoError);
    server.SendNotification(orltest::Notification::UpdatedMedia(orltest::kSerialA, "1"));
    server.SendNotification(orltest::Notification::UpdatedMedia(orltest::kSerialA, "2"));
    // Both receivers, whichever comes first, for both notifications.
    ASSERT_TRUE(ThrowCalls().WaitForCount(4));
    for (const char* value : {"1", "2"}) EXPECT_EQ(ThrowCalls().Where(ForUpdated(value)).size(), 2u) << value;
}

}  // namespace
