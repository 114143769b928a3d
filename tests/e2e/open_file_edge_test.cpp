// Opening a package file: no server at all, and an upload that hangs while
// the rest of the library goes on.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/notification_support.h"

namespace {

using namespace notify_test;
using orltest::kSerialA;

// The one deliberate 15 s wait: discovery finds no server.
TEST(OpenFileEdge, NoServerGivesServerNotFoundAfterTheDiscoveryTimeout) {
    orltest::MediaServerOptions options;
    options.discovery = false;
    orltest::MediaServer server(options);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ORL_OpenFile(orltest::SamplePackagePath().c_str()), kPrnErrorServerNotFound);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(14));
    EXPECT_TRUE(server.RequestLog().empty());
    EXPECT_EQ(e2e::ListXml(1).rc, kPrnErrorHandleNotFound);  // no entry was made
}

// The upload holds no library lock: while it waits for its reply, other
// opens, media calls, registrations and notifications go on.
TEST(OpenFileUploadConcurrency, HangingUploadHoldsNoLibraryLock) {
    std::unique_ptr<orltest::MediaServer> server(new orltest::MediaServer);
    orltest::RouteReply hang;
    hang.action = orltest::RouteReply::kHang;
    hang.method = "POST";
    server->OverrideRoute("/api/v1/server/parse", hang);
    const int printer = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_EQ(printer, 1);

    std::future<int> upload =
        std::async(std::launch::async, [] { return ORL_OpenFile(orltest::SamplePackagePath().c_str()); });
    for (int i = 0; i < 500 && server->RequestLog().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server->RequestLog().size(), 2u);  // the printer list and the upload
    EXPECT_EQ(upload.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    EXPECT_EQ(ORL_Open(orltest::kSerialB, kOpenTypeSerial), 2);
    EXPECT_EQ(e2e::ListXml(printer).rc, kPrnNoError);
    Calls calls;
    Sink sink{&calls, nullptr};
    ASSERT_EQ(ORL_AddReceiver(printer, &Receiver<0>, &sink), kPrnNoError);
    server->SendNotification(orltest::Notification::UpdatedMedia(kSerialA, "1"));
    EXPECT_TRUE(calls.WaitForCount(1));
    EXPECT_EQ(upload.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    server.reset();  // the connection goes with the server
    EXPECT_EQ(upload.get(), kPrnErrorMediaList);
    EXPECT_EQ(ORL_RemoveReceiver(printer, &Receiver<0>), kPrnNoError);
}

}  // namespace
