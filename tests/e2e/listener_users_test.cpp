// Open printers are the users of the notification listener: the first open
// starts it, the last close stops it, and a printer whose start failed is
// not counted.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace {

using e2e::NotificationPortSockets;
using orltest::kSerialA;
using orltest::kSerialB;

// A socket on the notification port without address reuse: while it is
// bound, the listener cannot bind the port.
class PortBlocker {
public:
    PortBlocker() {
        fd_ = orltest::OpenSocket(SOCK_DGRAM);
        orltest::UsePortExclusively(fd_);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(30559);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    }
    ~PortBlocker() { Release(); }
    bool Bound() const { return bound_; }
    void Release() {
        orltest::CloseSocket(fd_);
        fd_ = orltest::kNoSocket;
    }

private:
    orltest::NativeSocket fd_ = orltest::kNoSocket;
    bool bound_ = false;
};

class ListenerUsers : public ::testing::Test {
protected:
    orltest::MediaServer server_;
};

TEST_F(ListenerUsers, FirstOpenStartsAndLastCloseStops) {
    EXPECT_EQ(NotificationPortSockets(), 0);
    const int a = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_GT(a, 0);
    EXPECT_EQ(NotificationPortSockets(), 1);
    const int b = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_GT(b, 0);
    EXPECT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), a);  // an open printer counts once
    EXPECT_EQ(NotificationPortSockets(), 1);
    ORL_Close(a);
    ORL_Close(a);
    EXPECT_EQ(NotificationPortSockets(), 1);  // b still listens
    ORL_Close(b);
    EXPECT_EQ(NotificationPortSockets(), 0);
    EXPECT_EQ(ORL_Open(kSerialB, kOpenTypeSerial), b);
    EXPECT_EQ(NotificationPortSockets(), 1);
    ORL_Close(b);
    EXPECT_EQ(NotificationPortSockets(), 0);
}

TEST_F(ListenerUsers, PrinterWhoseStartFailedIsNotCounted) {
    PortBlocker blocker;
    ASSERT_TRUE(blocker.Bound());
    const int a = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_GT(a, 0);  // the open succeeds without notifications
    EXPECT_EQ(e2e::ListXml(a).rc, kPrnNoError);
    EXPECT_EQ(NotificationPortSockets(), 1);  // the blocker alone
    blocker.Release();

    const int b = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_GT(b, 0);
    EXPECT_EQ(NotificationPortSockets(), 1);
    ORL_Close(a);  // a never started the listener: b keeps it
    EXPECT_EQ(NotificationPortSockets(), 1);
    ORL_Close(b);
    EXPECT_EQ(NotificationPortSockets(), 0);
}

TEST_F(ListenerUsers, FailedStartIsRetriedWhenTheOpenPrinterIsOpenedAgain) {
    PortBlocker blocker;
    ASSERT_TRUE(blocker.Bound());
    const int a = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_GT(a, 0);
    blocker.Release();
    EXPECT_EQ(NotificationPortSockets(), 0);
    EXPECT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), a);
    EXPECT_EQ(NotificationPortSockets(), 1);
    ORL_Close(a);
    EXPECT_EQ(NotificationPortSockets(), 0);
}

}  // namespace
