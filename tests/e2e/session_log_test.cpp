// The log of a whole session, written by a child process whose log folder
// exists at its first open.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/child_process.h"
#include "support/environment.h"

namespace {

using Line = e2e::LogDrive::Line;

char gBuf[256];
int gSize;
int gContext;

void Receiver(int, int, const char*, void*) {}

std::string P(const void* p) { return e2e::PointerText(p); }

// A whole session logging to drive args[0], with the stand-in's HTTP and
// control ports args[1] and args[2]; first sends the pointers its log lines
// show.
ORL_TEST_CHILD(Session) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    std::unique_ptr<orltest::MediaServer> server =
        orltest::MediaServer::Attach(std::stoi(args.at(1)), std::stoi(args.at(2)));
    parent.SendLine(P(&gSize) + " " + P(gBuf) + " " + P(reinterpret_cast<const void*>(&Receiver)) + " " + P(&gContext));
    // Before the first open nothing is logged.
    gSize = 8;
    if (ORL_GetMPSListXML(1, &gSize, gBuf) != kPrnErrorHandleNotFound) return 10;
    ORL_Close(1);
    ORL_ExportTRVFile(1);
    const boost::filesystem::path folder = boost::filesystem::path(args.at(0)) / "Korvan" / "vorn-api-log";
    if (boost::filesystem::directory_iterator(folder) != boost::filesystem::directory_iterator()) return 11;

    const int h = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
    if (h != 1) return 12;
    gSize = sizeof gBuf;
    if (ORL_GetMPSList(h, 4, &gSize, gBuf, nullptr) != kPrnNoError) return 13;
    ORL_GetMPSList(h, 4, nullptr, gBuf, "en");
    gSize = 3;
    ORL_GetMPSData(h, 1, 1, 1022, &gSize, nullptr, "de");
    gSize = sizeof gBuf;
    ORL_GetMPSDataXML(h, 9, 2, &gSize, gBuf);
    ORL_WriteAllIccProfilesToFile(h, nullptr);
    ORL_ExportTRVFile(h);
    ORL_GetRawTrv(h);
    ORL_GetRawZel(99);
    ORL_AddReceiver(h, &Receiver, &gContext);
    ORL_Close(h);
    ORL_Close(h);
    ORL_Open(orltest::kSerialA, 3);
    ORL_Open(nullptr, kOpenTypeSerial);
    ORL_Open("NOPE", kOpenTypeSerial);

    orltest::DiscoveryReply old;
    old.version = "1.0";
    server->SetDiscoveryReply(old);
    ORL_Open("NOPE", kOpenTypeSerial);
    orltest::DiscoveryReply array;
    array.mode = orltest::DiscoveryReply::kRaw;
    array.raw = "[1]";
    server->SetDiscoveryReply(array);
    ORL_Open("NOPE", kOpenTypeSerial);
    return 0;
}

TEST(SessionLog, LinesOfAWholeSession) {
    orltest::MediaServer server;
    e2e::LogDrive drive;
    orltest::ChildProcess child(
        "Session", {drive.Root(), std::to_string(server.HttpPort()), std::to_string(server.ControlPort())});
    std::istringstream pointers(child.ReadLine(10000));
    std::string sizePointer, bufPointer, receiverPointer, contextPointer;
    pointers >> sizePointer >> bufPointer >> receiverPointer >> contextPointer;
    ASSERT_EQ(child.Join(), 0);
    const std::vector<Line> lines = drive.Lines();

    // The add-receiver result as logged (its code belongs to the receiver work).
    std::string addResult;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].function == "ORL_AddReceiver" && lines[i].message.rfind("handle ", 0) == 0)
            addResult = lines[i + 1].message;

    const std::string port = std::to_string(server.HttpPort());
    const std::string pre = "handle 1, ";
    const std::vector<Line> expected = {
        {"OnceInit", "Vorn-API for win ver 1.2.0.94"},
        {"PseudoPrinterManager::Open", "printer VX2400117, open type 2"},
        {"PseudoPrinterManager::findServer", "server found. ip: 127.0.0.1, port: " + port},
        {"PseudoPrinter::PseudoPrinter", "new printer serial:VX2400117, ip:192.168.10.21, server:127.0.0.1"},
        {"ORL_Open", "handle 1"},
        {"ORL_GetMPSList", pre + "MPSListID 4, buf " + sizePointer + ", buf " + bufPointer + ", lang (null)"},
        {"ORL_GetMPSList", "result: 0"},
        {"ORL_GetMPSList", pre + "MPSListID 4, buf " + P(nullptr) + ", buf " + bufPointer + ", lang en"},
        {"ORL_GetMPSList", "error: bad param"},
        {"ORL_GetMPSData",
         pre + "bank #1, pmi 1, MPSDataID 1022, buf " + sizePointer + ", buf " + P(nullptr) + ", lang de"},
        {"ORL_GetMPSData", "result: -8"},
        {"ORL_GetMPSDataXML", pre + "bank #9, XmlDataID 2, buf " + sizePointer + ", buf " + bufPointer},
        {"ORL_GetMPSDataXML", "result: -11"},
        {"ORL_WriteAllIccProfilesToFile", pre + "path (null)"},
        {"ORL_WriteAllIccProfilesToFile", "error: bad param"},
        {"ORL_ExportTRVFile", "handle 1"},
        {"ORL_GetRawTrv", "handle 1"},
        {"ORL_GetRawTrv", "result: 0"},
        {"ORL_GetRawZel", "handle 99"},
        {"ORL_GetRawZel", "result: -5"},
        {"ORL_AddReceiver", pre + "func " + receiverPointer + ", context " + contextPointer},
        {"ORL_AddReceiver", addResult},
        {"ORL_Close", "handle 1"},
        {"ORL_Close", "result: 0"},
        {"ORL_Close", "handle 1"},
        {"ORL_Close", "error: handle not found"},
        {"ORL_Close", "result: 0"},
        {"PseudoPrinterManager::Open", "printer VX2400117, open type 3"},
        {"ORL_Open", "error: -2"},
        {"PseudoPrinterManager::Open", "printer (null), open type 2"},
        {"ORL_Open", "error: -2"},
        {"PseudoPrinterManager::Open", "printer NOPE, open type 2"},
        {"PseudoPrinterManager::findServer", "server found. ip: 127.0.0.1, port: " + port},
        {"ORL_Open", "error: -7"},
        {"PseudoPrinterManager::Open", "printer NOPE, open type 2"},
        {"PseudoPrinterManager::findServer",
         "error: unsupported server version. request: {\"XQD\":\"1.1.0\",\"PRN\":\"NOPE\"}, reply: "
         "{\"XQD\":\"1.0\",\"Port\":" +
             port + "}"},
        {"ORL_Open", "error: -7"},
        {"PseudoPrinterManager::Open", "printer NOPE, open type 2"},
        {"PseudoPrinterManager::findServer",
         "error: corrupted reply. request: {\"XQD\":\"1.1.0\",\"PRN\":\"NOPE\"}, reply: [1]"},
        {"ORL_Open", "error: -7"},
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(addResult.rfind("result: ", 0) == 0) << addResult;
}

ORL_TEST_CHILD(OpenWithoutAServer) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    return ORL_Open(orltest::kSerialA, kOpenTypeSerial) == kPrnErrorServerNotFound ? 0 : 1;
}

TEST(SessionLog, NoServerIsLoggedAfterTheDiscoveryTimeout) {
    orltest::MediaServer server;
    orltest::DiscoveryReply none;
    none.mode = orltest::DiscoveryReply::kNone;
    server.SetDiscoveryReply(none);
    e2e::LogDrive drive;
    orltest::ChildProcess child("OpenWithoutAServer", {drive.Root()});
    ASSERT_EQ(child.Join(), 0);
    const std::vector<Line> lines = drive.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].function, "PseudoPrinterManager::findServer");
    const std::string prefix =
        "error: server not found. request: {\"XQD\":\"1.1.0\",\"PRN\":\"VX2400117\"}, responce: ";
    EXPECT_EQ(lines[2].message.substr(0, prefix.size()), prefix);
    EXPECT_GT(lines[2].message.size(), prefix.size());  // the system's text for the cancelled receive
    EXPECT_EQ(lines[3], (Line{"ORL_Open", "error: -7"}));
}

ORL_TEST_CHILD(FirstOpensOnFourThreads) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    int handles[4] = {0, 0, 0, 0};
    std::vector<std::thread> threads;
    for (int& h : handles) threads.emplace_back([&h] { h = ORL_Open(orltest::kSerialA, kOpenTypeSerial); });
    for (std::thread& t : threads) t.join();
    for (int h : handles)
        if (h != 1) return 1;
    return 0;
}

TEST(OnceInitConcurrency, FirstOpensOnSeveralThreadsLogTheBannerOnce) {
    orltest::MediaServer server;
    e2e::LogDrive drive;
    orltest::ChildProcess child("FirstOpensOnFourThreads", {drive.Root()});
    ASSERT_EQ(child.Join(), 0);
    const std::vector<Line> lines = drive.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (Line{"OnceInit", "Vorn-API for win ver 1.2.0.94"}));
    std::size_t banners = 0, opens = 0;
    for (const Line& l : lines) {
        if (l.function == "OnceInit") ++banners;
        if (l.function == "PseudoPrinterManager::Open") ++opens;
    }
    EXPECT_EQ(banners, 1u);
    EXPECT_EQ(opens, 4u);
}

}  // namespace
