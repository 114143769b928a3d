// Opening printers from package files: the path check, the upload, the parse
// id of the reply, the handles, concurrent opens, no server at all, and an
// upload that hangs while the rest of the library goes on.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "e2e/e2e_support.h"
#include "e2e/notification_support.h"
#include "e2e/open_file_support.h"
#include "support/child_process.h"
#include "support/environment.h"
#include "support/temp_folder.h"

namespace {

namespace fs = boost::filesystem;

using orltest::kSerialA;
using orltest::kSerialB;

using namespace e2e;
using OpenFile = e2e::OpenFileTest;

TEST_F(OpenFile, RefusedPathsSendNothing) {
    EXPECT_EQ(ORL_OpenFile(nullptr), kPrnErrorBadParam);
    EXPECT_TRUE(server_.DiscoveryLog().empty());
    EXPECT_TRUE(server_.RequestLog().empty());
}

TEST_F(OpenFile, MissingPathsFailBeforeAnyTraffic) {
    e2e::WriteFile(dir_.Path("plain"), "x");
    const std::vector<std::string> paths = {
        dir_.Path("nothing.orlpkg"), "",
        dir_.Path("plain") + "/inside",    // a file on the way
        dir_.Path(std::string(300, 'n')),  // a name longer than the file system takes
    };
    for (const std::string& path : paths) EXPECT_EQ(ORL_OpenFile(path.c_str()), kPrnErrorFileNotFound) << path;
    EXPECT_TRUE(server_.DiscoveryLog().empty());
    EXPECT_TRUE(server_.RequestLog().empty());
}

// Anything that exists passes the check; what the upload cannot read fails
// after the discovery, without a request.
TEST_F(OpenFile, FolderPassesTheCheckButCannotBeUploaded) {
    EXPECT_EQ(ORL_OpenFile(dir_.Path("").c_str()), kPrnErrorMediaList);
    EXPECT_EQ(server_.DiscoveryLog().size(), 1u);
    EXPECT_TRUE(server_.RequestLog().empty());
}

TEST_F(OpenFile, SamplePackageIsServedUnderItsParseId) {
    const std::string package = orltest::SamplePackagePath();
    const int handle = ORL_OpenFile(package.c_str());
    ASSERT_EQ(handle, 1);

    const std::vector<orltest::LoggedDatagram> discovery = server_.DiscoveryLog();
    ASSERT_EQ(discovery.size(), 1u);
    EXPECT_EQ(discovery[0].data, "{\"XQD\":\"1.1.0\"}");
    const std::vector<orltest::LoggedRequest> uploads = Uploads(server_);
    ASSERT_EQ(uploads.size(), 1u);
    // Opening a package sends the upload and nothing else: no printer list, and no media list in
    // advance.
    EXPECT_EQ(server_.RequestLog().size(), 1u);
    // Only the last component of the path is sent as the file name, not the folder.
    EXPECT_NE(uploads[0].body.find("; filename=\"sample.orlpkg\"\r\n"), std::string::npos);
    // The package bytes stand in the request body as they are, without any encoding.
    EXPECT_NE(uploads[0].body.find(SamplePackage()), std::string::npos);

    // Every media request goes to the parse path of the id the server gave.
    server_.ClearLog();
    const e2e::Text list = e2e::ListXml(handle);
    ASSERT_EQ(list.rc, kPrnNoError);
    EXPECT_EQ(list.value, orltest::ReadSampleFile("packages/sample/media.xml"));
    const std::vector<std::string> targets = e2e::Targets(server_);
    ASSERT_EQ(targets.size(), 1u);
    // The server chooses the id, so the test reads it from the first media request and then holds
    // the later one to the same id.
    const std::string id = ParseIdOf(targets[0]);
    ASSERT_FALSE(id.empty()) << targets[0];
    EXPECT_EQ(targets[0], ParseTarget(id, "format=xml&type=media"));
    EXPECT_EQ(e2e::ListText(handle, 5, "en").value, kSampleName);

    // Drops the requests of the list calls, so that the comparison below sees only what DataXml
    // sends.
    server_.ClearLog();
    EXPECT_EQ(e2e::DataXml(handle, 0, 1).value, orltest::ReadSampleFile("packages/sample/bank0/media.xml"));
    EXPECT_EQ(e2e::Targets(server_), std::vector<std::string>{ParseTarget(id, "bank=0&format=xml&type=media")});
}

TEST_F(OpenFile, SameFileTwiceGivesTwoHandlesAndTwoUploads) {
    const std::string package = orltest::SamplePackagePath();
    const int first = ORL_OpenFile(package.c_str());
    const int second = ORL_OpenFile(package.c_str());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // Counted before ListTarget, which clears the log.
    EXPECT_EQ(Uploads(server_).size(), 2u);
    // The server found by the first open is not reused: each open runs its own discovery.
    EXPECT_EQ(server_.DiscoveryLog().size(), 2u);

    const std::string firstId = ParseIdOf(ListTarget(server_, first));
    const std::string secondId = ParseIdOf(ListTarget(server_, second));
    EXPECT_FALSE(firstId.empty());
    EXPECT_FALSE(secondId.empty());
    // The same bytes uploaded twice are two packages to the server, and each handle keeps to its
    // own.
    EXPECT_NE(firstId, secondId);

    // Closing keeps the entry; opening the file again adds another.
    EXPECT_EQ(ORL_Close(first), kPrnNoError);
    EXPECT_EQ(e2e::ListXml(first).rc, kPrnErrorHandleNotFound);
    EXPECT_EQ(e2e::ListXml(second).rc, kPrnNoError);
    // Handle 1 is closed but not given out again, so the next one is 3.
    EXPECT_EQ(ORL_OpenFile(package.c_str()), 3);
}

TEST_F(OpenFile, HandlesFollowTheTable) {
    const std::string package = orltest::SamplePackagePath();
    EXPECT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), 1);
    EXPECT_EQ(ORL_Open(kSerialB, kOpenTypeSerial), 2);

    // Failed opens take no handle.
    EXPECT_EQ(ORL_OpenFile(dir_.Path("nothing").c_str()), kPrnErrorFileNotFound);
    // The body holds a usable id, so it is the status 400 alone that makes this open fail. With
    // times at 1 the reply serves one request, and the next upload gets the normal answer.
    orltest::RouteReply refused;
    refused.method = "POST";
    refused.status = 400;
    refused.body = "{\"id\":9}";
    refused.times = 1;
    server_.OverrideRoute(kParsePath, refused);
    EXPECT_EQ(ORL_OpenFile(package.c_str()), kPrnErrorMediaList);

    // Two printers are in the table and both failed opens left nothing there, so the next handle
    // is 3.
    EXPECT_EQ(ORL_OpenFile(package.c_str()), 3);
    // A printer from a file has an empty serial, IP and queue name.
    EXPECT_EQ(ORL_Open("", kOpenTypeSerial), 3);
    // A serial that is already in the table gives its old handle back, whereas a package file adds
    // an entry every time, as the next line shows.
    EXPECT_EQ(ORL_Open(kSerialA, kOpenTypeSerial), 1);
    EXPECT_EQ(ORL_OpenFile(package.c_str()), 4);
}

TEST_F(OpenFile, UnusableDiscoveryMeansNoUpload) {
    const std::string package = orltest::SamplePackagePath();
    orltest::DiscoveryReply garbage;
    garbage.mode = orltest::DiscoveryReply::kRaw;
    garbage.raw = "Port";
    server_.SetDiscoveryReply(garbage);
    // A reply that cannot be read counts as no server at all, while the next case, a readable
    // reply with the version "1.x", gives a different error.
    EXPECT_EQ(ORL_OpenFile(package.c_str()), kPrnErrorServerNotFound);

    orltest::DiscoveryReply unreadableVersion;
    unreadableVersion.version = "1.x";
    server_.SetDiscoveryReply(unreadableVersion);
    EXPECT_EQ(ORL_OpenFile(package.c_str()), kPrnErrorUnexpected);

    EXPECT_EQ(server_.DiscoveryLog().size(), 2u);
    EXPECT_TRUE(server_.RequestLog().empty());
    server_.SetDiscoveryReply(orltest::DiscoveryReply());
    // Neither failure is remembered and neither took a handle: with a normal reply the same call
    // succeeds as handle 1.
    EXPECT_EQ(ORL_OpenFile(package.c_str()), 1);
}

// With the log folder on drive args[0]: opens package args[1], the missing
// file args[2] and no file.
ORL_TEST_CHILD(OpenFilesAndLog) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    if (ORL_OpenFile(args.at(1).c_str()) != 1) return 1;
    if (ORL_OpenFile(args.at(2).c_str()) != kPrnErrorFileNotFound) return 2;
    if (ORL_OpenFile(nullptr) != kPrnErrorBadParam) return 3;
    return 0;
}

TEST_F(OpenFile, LogLines) {
    e2e::LogDrive drive;
    const std::string package = orltest::SamplePackagePath();
    const std::string missing = dir_.Path("nothing");
    const int port = server_.HttpPort();
    orltest::ChildProcess child("OpenFilesAndLog", {drive.Root(), package, missing});
    ASSERT_EQ(child.Join(), 0);
    using Line = e2e::LogDrive::Line;
    const std::vector<Line> expected = {
        e2e::BannerLine(),
        {"PseudoPrinterManager::OpenFile", package},
        e2e::FoundLine(std::to_string(port)),
        e2e::NewPrinterLine("", ""),
        {"ORL_OpenFile", "handle 1"},
        {"PseudoPrinterManager::OpenFile", missing},
        {"ORL_OpenFile", "error: -4"},
        {"PseudoPrinterManager::OpenFile", "(null)"},
        {"ORL_OpenFile", "error: -2"},
    };
    EXPECT_EQ(drive.Lines(), expected);
}

// Upload replies: the parse id text, or -12.
struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    std::string id;  // the parse id; empty: the open fails with -12
};

// GoogleTest finds this function by the type of its argument and shows the case name in failure
// messages.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// OpenFile is a plain fixture, so the parameter is added by WithParamInterface; server_ and dir_
// are inherited.
class UploadReply : public OpenFile, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(UploadReply, GivesTheParseIdOrFails) {
    const ReplyCase& c = GetParam();
    const std::string package = orltest::SamplePackagePath();
    orltest::RouteReply reply;
    reply.method = "POST";
    reply.status = c.status;
    reply.body = c.body;
    // No times is set here, and the override is taken away by ClearOverrides before the last open.
    server_.OverrideRoute(kParsePath, reply);

    const int handle = ORL_OpenFile(package.c_str());
    // Holds for the failing cases too: a reply that cannot be used is not followed by a second
    // attempt.
    EXPECT_EQ(Uploads(server_).size(), 1u);
    if (c.id.empty()) {
        EXPECT_EQ(handle, kPrnErrorMediaList);
    } else {
        ASSERT_EQ(handle, 1);
        EXPECT_EQ(ListTarget(server_, handle), ParseTarget(c.id, "format=xml&type=media"));
    }
    // A failed open took no handle.
    server_.ClearOverrides();
    // The normal reply is back. If the first open failed, this one gets handle 1; if it succeeded,
    // handle 1 is taken and this one gets 2.
    EXPECT_EQ(ORL_OpenFile(package.c_str()), c.id.empty() ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadReply,
    ::testing::Values(
        ReplyCase{"Integer", 200, "{\"id\":42}", "42"}, ReplyCase{"FractionDropped", 200, "{\"id\":3.9}", "3"},
        ReplyCase{"Exponent", 200, "{\"id\":4.2e1}", "42"},
        ReplyCase{"ExtraMembers", 200, "{\"name\":\"x\",\"id\":7,\"more\":[1,{\"id\":\"no\"}]} ", "7"},
        ReplyCase{"Zero", 200, "{\"id\":0}", "0"}, ReplyCase{"MinusZero", 200, "{\"id\":-0}", "0"},
        ReplyCase{"LargestBelow2To64", 200, "{\"id\":18446744073709549568}", "18446744073709549568"},
        ReplyCase{"StringOfDigits", 200, "{\"id\":\"42\"}", ""}, ReplyCase{"EmptyBody", 200, "", ""},
        ReplyCase{"NotJson", 200, "id=42", ""}, ReplyCase{"Array", 200, "[42]", ""},
        ReplyCase{"ArrayOfObject", 200, "[{\"id\":42}]", ""},
        ReplyCase{"NoId", 200, "{\"ID\":42,\"parse\":{\"id\":42}}", ""}, ReplyCase{"NullId", 200, "{\"id\":null}", ""},
        ReplyCase{"BoolId", 200, "{\"id\":true}", ""}, ReplyCase{"Negative", 200, "{\"id\":-1}", ""},
        ReplyCase{"NegativeFraction", 200, "{\"id\":-0.5}", ""},
        ReplyCase{"TwoTo64", 200, "{\"id\":18446744073709551616}", ""},
        ReplyCase{"MaxU64ReadAsTwoTo64", 200, "{\"id\":18446744073709551615}", ""},
        ReplyCase{"BeyondDouble", 200, "{\"id\":1e999}", ""}, ReplyCase{"CutAfterTheId", 200, "{\"id\":42", ""},
        ReplyCase{"CutAfterAComma", 200, "{\"id\":42,", ""}, ReplyCase{"Status404", 404, "{\"id\":42}", ""},
        ReplyCase{"Status500", 500, "{\"id\":42}", ""}),
    [](const ::testing::TestParamInfo<ReplyCase>& p) { return std::string(p.param.name); });

// Several threads open files at once, each its own package, while another
// opens a printer: every open gets its own handle, and each handle serves
// the package that its thread uploaded.
TEST(OpenFileConcurrency, EachOpenGetsItsOwnHandle) {
    orltest::MediaServer server;
    orltest::TempFolder dir("orl-openfile");
    const int kThreads = 8;
    std::vector<std::string> paths, names;
    for (int i = 0; i < kThreads; ++i) {
        std::string name = "Exported media pack " + std::to_string(10 + i);
        paths.push_back(dir.Path("p" + std::to_string(i) + ".orlpkg"));
        e2e::WriteFile(paths.back(), RenamedPackage(name));
        names.push_back(name);
    }

    std::atomic<int> ready{0};
    std::vector<int> handles(kThreads + 1, 0);
    std::vector<e2e::Text> served(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i <= kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() <= kThreads) std::this_thread::yield();
            if (i == kThreads) {
                handles[i] = ORL_Open(kSerialA, kOpenTypeSerial);
                return;
            }
            handles[i] = ORL_OpenFile(paths[i].c_str());
            served[i] = e2e::ListText(handles[i], 5, "en");
        });
    }
    for (std::thread& t : threads) t.join();

    std::set<int> distinct(handles.begin(), handles.end());
    EXPECT_EQ(distinct.size(), handles.size());
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), kThreads + 1);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(served[i].rc, kPrnNoError) << i;
        EXPECT_EQ(served[i].value, names[i]) << i;
    }
    EXPECT_EQ(Uploads(server).size(), static_cast<std::size_t>(kThreads));
}

// A deliberate 15 s wait (as in SessionLog.NoServerIsLoggedAfterTheDiscoveryTimeout):
// discovery finds no server.
TEST(OpenFileDiscovery, NoServerGivesServerNotFoundAfterTheDiscoveryTimeout) {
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
    notify_test::Calls calls;
    notify_test::Sink sink{&calls, nullptr};
    ASSERT_EQ(ORL_AddReceiver(printer, &notify_test::Receiver<0>, &sink), kPrnNoError);
    server->SendNotification(orltest::Notification::UpdatedMedia(kSerialA, "1"));
    EXPECT_TRUE(calls.WaitForCount(1));
    EXPECT_EQ(upload.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    server.reset();  // the connection goes with the server
    EXPECT_EQ(upload.get(), kPrnErrorMediaList);
    EXPECT_EQ(ORL_RemoveReceiver(printer, &notify_test::Receiver<0>), kPrnNoError);
}

}  // namespace
