// The log of a session, written by a child process whose log folder exists at
// its first open: the lines of every call, the raw file (name, local time
// stamps, line form, CR LF, no token), keys and replies logged as text, the
// banner written once.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "e2e/e2e_support.h"
#include "support/child_process.h"
#include "support/environment.h"

namespace {

using Line = e2e::LogDrive::Line;
using orltest::kSerialA;

// Globals, so that the child's pointers have the same values in the parent.
char gBuf[256];
// Calls read the buffer size from here and may write it back, so it is set again before a call
// that depends on it.
int gSize;
// Only the address counts: it is passed as the receiver's context and has to turn up in the log
// line.
int gContext;

// Does nothing when called; the test needs a function whose address it can register and then find
// in the log.
void Receiver(int, int, const char*, void*) {}

std::string P(const void* p) { return e2e::PointerText(p); }

std::string LocalStamp(std::time_t t, const char* format) {
    const std::tm tm = *std::localtime(&t);  // one thread asks
    char text[32];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// One physical line of a log file (CR LF taken off), split into its parts.
struct RawLine {
    std::string stamp;  // "YYYY/MM/DD HH:MM:SS"
    std::string function;
    std::string message;
};

// False unless the line is a stamp, TAB, a function name of letters, "_" and
// ":", ":" and a line number, TAB, then a message without CR or LF.
bool SplitRawLine(const std::string& line, RawLine& out) {
    const std::string stamp = "dddd/dd/dd dd:dd:dd";
    if (line.size() < stamp.size() + 1 || line[stamp.size()] != '\t') return false;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (stamp[i] == 'd' ? !digit : line[i] != stamp[i]) return false;
    }
    const std::size_t begin = stamp.size() + 1;
    const std::size_t tab = line.find('\t', begin);
    if (tab == std::string::npos) return false;
    const std::string where = line.substr(begin, tab - begin);
    const std::size_t colon = where.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == where.size()) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(where[i])) && where[i] != '_' && where[i] != ':') return false;
    for (std::size_t i = colon + 1; i < where.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(where[i]))) return false;
    out.stamp = line.substr(0, stamp.size());
    out.function = where.substr(0, colon);
    out.message = line.substr(tab + 1);
    return out.message.find_first_of("\r\n") == std::string::npos;
}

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
    const boost::filesystem::path folder = e2e::LogFolder(args.at(0));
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
    std::vector<Line> expected = e2e::OpeningLines(kSerialA, kOpenTypeSerial, port, kSerialA, "192.168.10.21");
    expected.insert(
        expected.end(),
        {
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
        });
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

// The raw log file of a session: name, time stamps in local time, line form,
// CR LF, no token; the lines of reopening, ICC, receiver and monitoring calls.

// The session of RawFileOfASession, logging to drive args[0]; first sends
// the pointers its log lines show.
ORL_TEST_CHILD(SessionForTheRawFile) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    orltest::SetEnv("ORL_MDL_TOKEN", "Tok1234");
    parent.SendLine(P(&gSize) + " " + P(gBuf) + " " + P(reinterpret_cast<const void*>(&Receiver)));
    const int h = ORL_Open(kSerialA, kOpenTypeSerial);
    if (h != 1) return 10;
    if (ORL_Open(kSerialA, kOpenTypeSerial) != 1) return 11;  // found again: no discovery
    gSize = sizeof gBuf;
    if (ORL_GetMPSData(h, 1, 1, 204, &gSize, gBuf, "en") != kPrnNoError) return 12;
    if (ORL_GetMPSListXML(99, nullptr, gBuf) != kPrnErrorBadParam) return 13;
    if (ORL_GetMPSDataXML(99, 1, 1, nullptr, gBuf) != kPrnErrorBadParam) return 14;
    if (ORL_WriteIccProfileToFile(5, 1, 2, 3, nullptr) != kPrnErrorBadParam) return 15;
    if (ORL_WriteIccProfileToFile(9, -1, 0, 7, "/nowhere/x") != kPrnErrorHandleNotFound) return 16;
    if (ORL_RemoveReceiver(h, &Receiver) != kPrnNoError) return 17;
    if (ORL_RemoveReceiver(h, nullptr) != kPrnErrorBadParam) return 18;
    if (ORL_AddReceiver(7, nullptr, nullptr) != kPrnErrorHandleNotFound) return 19;
    if (ORL_StopMonitoring(h) != kPrnErrorHandleNotFound) return 20;
    if (ORL_Update(h) != kPrnErrorHandleNotFound) return 21;
    if (ORL_StartMonitoring(99) != kPrnErrorHandleNotFound) return 22;
    if (ORL_Close(h) != kPrnNoError) return 23;
    if (ORL_Open(kSerialA, kOpenTypeSerial) != 1) return 24;
    return 0;
}

TEST(SessionLogFile, RawFileOfASession) {
    orltest::SetEnv("TZ", "ORL-07");  // local time differs from UTC
    ::tzset();
    orltest::MediaServerOptions options;
    options.token = std::string("Tok1234");
    orltest::MediaServer server(options);
    e2e::LogDrive drive;
    const std::time_t before = std::time(nullptr);
    orltest::ChildProcess child("SessionForTheRawFile", {drive.Root()});
    // The child's pointers, as its log shows them.
    std::istringstream pointers(child.ReadLine(10000));
    std::string sizePointer, bufPointer, receiverPointer;
    pointers >> sizePointer >> bufPointer >> receiverPointer;
    const unsigned long pid = child.Pid();
    ASSERT_EQ(child.Join(), 0);
    const std::time_t after = std::time(nullptr);

    const boost::filesystem::path folder = drive.Folder();
    std::vector<boost::filesystem::path> files;
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it) files.push_back(it->path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    const std::string text = e2e::ReadFile(files[0]);
    EXPECT_EQ(text.find("Tok1234"), std::string::npos);

    // Every physical line: stamp, TAB, function ":" line, TAB, message, CR LF.
    const std::string first = LocalStamp(before, "%Y/%m/%d %H:%M:%S");
    const std::string last = LocalStamp(after, "%Y/%m/%d %H:%M:%S");
    std::vector<Line> lines;
    std::size_t pos = 0;
    std::string firstStamp;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "line without CR LF at " << pos;
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        RawLine raw;
        ASSERT_TRUE(SplitRawLine(line, raw)) << line;
        EXPECT_GE(raw.stamp, first) << line;
        EXPECT_LE(raw.stamp, last) << line;
        if (firstStamp.empty()) firstStamp = raw.stamp;
        lines.push_back(Line{raw.function, raw.message});
    }
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // no bare LF
    std::string date = firstStamp.substr(0, 10);
    for (char& c : date)
        if (c == '/') c = '-';
    EXPECT_EQ(name, "vorn-log_" + date + "_" + std::to_string(pid) + ".log");

    const std::string port = std::to_string(server.HttpPort());
    std::vector<Line> expected = e2e::OpeningLines(kSerialA, kOpenTypeSerial, port, kSerialA, "192.168.10.21");
    expected.insert(
        expected.end(),
        {
            {"PseudoPrinterManager::Open", "printer VX2400117, open type 2"},
            {"ORL_Open", "handle 1"},
            {"ORL_GetMPSData",
             "handle 1, bank #1, pmi 1, MPSDataID 204, buf " + sizePointer + ", buf " + bufPointer + ", lang en"},
            {"ORL_GetMPSData", "result: 0"},
            {"ORL_GetMPSListXML", "handle 99, buf " + P(nullptr) + ", buf " + bufPointer},
            {"ORL_GetMPSListXML", "error: bad param"},
            {"ORL_GetMPSDataXML", "handle 99, bank #1, XmlDataID 1, buf " + P(nullptr) + ", buf " + bufPointer},
            {"ORL_GetMPSDataXML", "error: bad param"},
            {"ORL_WriteIccProfileToFile", "handle 5, bank #1, pmi 2, ICCProfileTypeID 3, path (null)"},
            {"ORL_WriteIccProfileToFile", "error: bad param"},
            {"ORL_WriteIccProfileToFile", "handle 9, bank #-1, pmi 0, ICCProfileTypeID 7, path /nowhere/x"},
            {"ORL_WriteIccProfileToFile", "result: -5"},
            {"ORL_RemoveReceiver", "handle 1, func " + receiverPointer},
            {"ORL_RemoveReceiver", "result: 0"},
            {"ORL_RemoveReceiver", "handle 1, func " + P(nullptr)},
            {"ORL_RemoveReceiver", "result: -2"},
            {"ORL_AddReceiver", "handle 7, func " + P(nullptr) + ", context " + P(nullptr)},
            {"ORL_AddReceiver", "result: -5"},
            {"ORL_StopMonitoring", "handle 1"},
            {"ORL_StopMonitoring", "result: -5"},
            {"ORL_Update", "handle 1"},
            {"ORL_Update", "result: -5"},
            {"ORL_StartMonitoring", "handle 99"},
            {"ORL_StartMonitoring", "result: -5"},
            {"ORL_Close", "handle 1"},
            {"ORL_Close", "result: 0"},
            {"PseudoPrinterManager::Open", "printer VX2400117, open type 2"},
            {"ORL_Open", "handle 1"},
        });
    EXPECT_EQ(lines, expected);
}

// Logging to drive args[0]: keys and a reply holding format directives, the
// reply scripted through the control port args[2] (HTTP port args[1]).
ORL_TEST_CHILD(OpenWithFormatTexts) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    const std::string longKey(3000, 'k');
    std::unique_ptr<orltest::MediaServer> server =
        orltest::MediaServer::Attach(std::stoi(args.at(1)), std::stoi(args.at(2)));
    if (ORL_Open("Proof-B\xFCro", kOpenTypeQueueName) != 1) return 10;
    if (ORL_Open("%s%n%d", kOpenTypeSerial) != kPrnErrorServerNotFound) return 11;
    orltest::DiscoveryReply raw;
    raw.mode = orltest::DiscoveryReply::kRaw;
    raw.raw = "%s%n%x";
    server->SetDiscoveryReply(raw);
    if (ORL_Open(longKey.c_str(), kOpenTypeSerial) != kPrnErrorServerNotFound) return 12;
    return 0;
}

// The key is logged as the client gave it; the discovery names its UTF-8 form.
// Format characters in keys and replies stay text; a long key is logged whole.
TEST(KeyLog, KeysAndRepliesAreLoggedAsText) {
    orltest::MediaServer server;
    e2e::LogDrive drive;
    const std::string longKey(3000, 'k');
    orltest::ChildProcess child(
        "OpenWithFormatTexts", {drive.Root(), std::to_string(server.HttpPort()), std::to_string(server.ControlPort())});
    ASSERT_EQ(child.Join(), 0);
    const std::string port = std::to_string(server.HttpPort());
    std::vector<Line> expected =
        e2e::OpeningLines("Proof-B\xFCro", kOpenTypeQueueName, port, orltest::kSerialB, "192.168.10.37");
    expected.insert(
        expected.end(),
        {
            {"PseudoPrinterManager::Open", "printer %s%n%d, open type 2"},
            {"PseudoPrinterManager::findServer", "server found. ip: 127.0.0.1, port: " + port},
            {"ORL_Open", "error: -7"},
            {"PseudoPrinterManager::Open", "printer " + longKey + ", open type 2"},
            {"PseudoPrinterManager::findServer",
             "error: corrupted reply. request: {\"XQD\":\"1.1.0\",\"PRN\":\"" + longKey + "\"}, reply: %s%n%x"},
            {"ORL_Open", "error: -7"},
        });
    EXPECT_EQ(drive.Lines(), expected);
    const std::vector<orltest::LoggedDatagram> sent = server.DiscoveryLog();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].data, "{\"XQD\":\"1.1.0\",\"PRN\":\"Proof-B\xC3\xBCro\"}");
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
    EXPECT_EQ(lines[0], e2e::BannerLine());
    std::size_t banners = 0, opens = 0;
    for (const Line& l : lines) {
        if (l.function == "OnceInit") ++banners;
        if (l.function == "PseudoPrinterManager::Open") ++opens;
    }
    EXPECT_EQ(banners, 1u);
    EXPECT_EQ(opens, 4u);
}

}  // namespace
