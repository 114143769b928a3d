// A receiver that ends with an exception does not stop the receivers after
// it, nor later deliveries.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/notification_support.h"

namespace {

using namespace notify_test;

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

TEST(NotificationEdge, ReceiverThatThrowsDoesNotStopTheOthers) {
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
