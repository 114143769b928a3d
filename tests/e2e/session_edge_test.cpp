// Sessions seen from outside: whole log files, request heads, discovery
// replies and their log lines, queue-name opens, language and print-mode
// selection through the text calls, a slow download beside other calls.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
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
using orltest::kSerialB;

// Both objects are at file scope so that their addresses stay the same for the child's whole run:
// it sends them first and the log lines of its later calls must show the same values.
char gBuf[64];
int gSize;

// Does nothing, since only its address matters here: the child sends it and the ORL_RemoveReceiver
// line must show it.
void Receiver(int, int, const char*, void*) {}

std::string P(const void* p) { return e2e::PointerText(p); }

// Formats a time in the process's local zone. localtime returns a pointer to shared static
// storage, so the result is copied at once. The format used here gives 19 characters, which fit
// the 32 bytes with their terminator.
std::string LocalStamp(std::time_t t, const char* format) {
    const std::tm tm = *std::localtime(&t);  // one thread asks
    char text[32];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// Reads in binary mode so that CR LF reaches the checks unchanged. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadAll(const boost::filesystem::path& p) {
    std::ifstream in(p.string(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// ---------------------------------------------------------------------------
// The raw log file of a session: name, time stamps in local time, line form,
// CR LF, no token; the lines of reopening, ICC, receiver and monitoring calls.

// The session of RawFileOfASession, logging to drive args[0]; first sends
// the pointers its log lines show.
ORL_TEST_CHILD(SessionForTheRawFile) {
    // Both variables are set before the first library call, so that the log holds the session from
    // its OnceInit line on. Every later check has its own exit code from 10 up, which tells the
    // parent which call went wrong.
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    orltest::SetEnv("ORL_MDL_TOKEN", "Tok1234");
    parent.SendLine(P(&gSize) + " " + P(gBuf) + " " + P(reinterpret_cast<const void*>(&Receiver)));
    const int h = ORL_Open(kSerialA, kOpenTypeSerial);
    if (h != 1) return 10;
    if (ORL_Open(kSerialA, kOpenTypeSerial) != 1) return 11;  // found again: no discovery
    gSize = sizeof gBuf;
    if (ORL_GetMPSData(h, 1, 1, 204, &gSize, gBuf, "en") != kPrnNoError) return 12;
    // Handle 99 was never opened, yet the null size pointer decides the result: these calls check
    // their parameters before they look up the handle. The null path two lines on does the same
    // with handle 5.
    if (ORL_GetMPSListXML(99, nullptr, gBuf) != kPrnErrorBadParam) return 13;
    if (ORL_GetMPSDataXML(99, 1, 1, nullptr, gBuf) != kPrnErrorBadParam) return 14;
    if (ORL_WriteIccProfileToFile(5, 1, 2, 3, nullptr) != kPrnErrorBadParam) return 15;
    // Here the parameters pass, so the unknown handle 9 is what fails, even with a bank of -1 and
    // a folder that does not exist.
    if (ORL_WriteIccProfileToFile(9, -1, 0, 7, "/nowhere/x") != kPrnErrorHandleNotFound) return 16;
    // Removing a receiver that was never added counts as success, while a null function is a bad
    // parameter.
    if (ORL_RemoveReceiver(h, &Receiver) != kPrnNoError) return 17;
    if (ORL_RemoveReceiver(h, nullptr) != kPrnErrorBadParam) return 18;
    // Unlike the null function just above, this one comes with an unknown handle, and the handle
    // error wins.
    if (ORL_AddReceiver(7, nullptr, nullptr) != kPrnErrorHandleNotFound) return 19;
    // The handle is open but was never monitored, and both calls report that as handle not found,
    // the same code as for a handle that does not exist.
    if (ORL_StopMonitoring(h) != kPrnErrorHandleNotFound) return 20;
    if (ORL_Update(h) != kPrnErrorHandleNotFound) return 21;
    if (ORL_StartMonitoring(99) != kPrnErrorHandleNotFound) return 22;
    if (ORL_Close(h) != kPrnNoError) return 23;
    // Opening again after the close gives handle 1 once more. The expected log has no findServer
    // or new printer line for it, so the printer is found again as in the second open.
    if (ORL_Open(kSerialA, kOpenTypeSerial) != 1) return 24;
    return 0;
}

// Runs the session in a child, then checks its log file three ways: the raw bytes of each line,
// the file's name, and the function and message of every line in order.
TEST(SessionLogFile, RawFileOfASession) {
    // POSIX zone strings count westward, so -07 means seven hours ahead of UTC: 20:00 UTC must be
    // logged as 03:00 of the next day. Stamps written in UTC would fall outside the two bounds
    // taken below. The tzset call makes this process use the new zone.
    orltest::SetEnv("TZ", "ORL-07");  // local time differs from UTC
    ::tzset();
    orltest::MediaServerOptions options;
    options.token = std::string("Tok1234");
    orltest::MediaServer server(options);
    e2e::LogDrive drive;
    // Taken before the child starts, and its partner after the child has ended, so every stamp in
    // the log must lie between the two, ends included.
    const std::time_t before = std::time(nullptr);
    orltest::ChildProcess child("SessionForTheRawFile", {drive.Root()});
    // The child's pointers, as its log shows them.
    std::istringstream pointers(child.ReadLine(10000));
    std::string sizePointer, bufPointer, receiverPointer;
    pointers >> sizePointer >> bufPointer >> receiverPointer;
    const unsigned long pid = child.Pid();
    ASSERT_EQ(child.Join(), 0);
    const std::time_t after = std::time(nullptr);

    const boost::filesystem::path folder = boost::filesystem::path(drive.Root()) / "Korvan" / "vorn-api-log";
    std::vector<boost::filesystem::path> files;
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it) files.push_back(it->path());
    // All calls of one process must share one log file, and the folder must hold nothing else.
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    const std::string text = ReadAll(files[0]);
    // The token was in use for the whole session and must not turn up anywhere in the log.
    EXPECT_EQ(text.find("Tok1234"), std::string::npos);

    // Every physical line: stamp, TAB, function ":" line, TAB, message, CR LF.
    const std::regex form("(\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2})\t([A-Za-z_:]+):([0-9]+)\t([^\r\n]*)");
    // The bounds are compared with the stamps as plain strings. That works because the fields have
    // fixed widths and run from year to second, so text order is time order.
    const std::string first = LocalStamp(before, "%Y/%m/%d %H:%M:%S");
    const std::string last = LocalStamp(after, "%Y/%m/%d %H:%M:%S");
    std::vector<Line> lines;
    std::size_t pos = 0;
    std::string firstStamp;
    // Each round takes the text up to the next CR LF and steps two bytes past it, so the loop ends
    // exactly at the end of the file. A last line without its CR LF stops the test at the
    // assertion.
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "line without CR LF at " << pos;
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        std::smatch m;
        // The function group may itself contain colons. For PseudoPrinterManager::Open:12 it takes
        // everything up to the last colon, because the group after it accepts digits only. Those
        // digits are matched for their form but left out of the comparison, so moving code in the
        // library does not break the expected list.
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        EXPECT_GE(m[1].str(), first) << line;
        EXPECT_LE(m[1].str(), last) << line;
        if (firstStamp.empty()) firstStamp = m[1].str();
        lines.push_back(Line{m[2].str(), m[4].str()});
    }
    // Compares the place of the first LF with that of the first CR LF. A bare LF further on would
    // already have failed the line form, whose message admits neither CR nor LF.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // no bare LF
    // The name carries the date of the first line written, with dashes for the slashes, which a
    // file name cannot hold, followed by the child's process id.
    std::string date = firstStamp.substr(0, 10);
    for (char& c : date)
        if (c == '/') c = '-';
    EXPECT_EQ(name, "vorn-log_" + date + "_" + std::to_string(pid) + ".log");

    const std::string port = std::to_string(server.HttpPort());
    // The first open writes findServer and new printer lines between its own two; the opens after
    // it write only their own two. Calls refused for a parameter end in a text error, or in
    // result: -2 for the receiver call, and those refused for the handle end in result: -5.
    const std::vector<Line> expected = {
        {"OnceInit", "Vorn-API for win ver 1.2.0.94"},
        {"PseudoPrinterManager::Open", "printer VX2400117, open type 2"},
        {"PseudoPrinterManager::findServer", "server found. ip: 127.0.0.1, port: " + port},
        {"PseudoPrinter::PseudoPrinter", "new printer serial:VX2400117, ip:192.168.10.21, server:127.0.0.1"},
        {"ORL_Open", "handle 1"},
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
    };
    EXPECT_EQ(lines, expected);
}

// ---------------------------------------------------------------------------
// The request heads, byte for byte, with the token of $ORL_MDL_TOKEN.

TEST(RequestHead, BytesAsSent) {
    // Must be set before the server is made, because the server takes its expected token from the
    // environment.
    orltest::SetEnv("ORL_MDL_TOKEN", "Tok1234");
    orltest::MediaServer server;  // inherits the token
    const int h = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_EQ(h, 1);
    // This one call causes two requests: first the media list, without a bank, then the mecha
    // document of bank 2. With the printer list fetched by the open, that makes three.
    ASSERT_EQ(e2e::DataText(h, 2, 1, 2001).rc, kPrnNoError);
    const std::vector<orltest::LoggedRequest> log = server.RequestLog();
    ASSERT_EQ(log.size(), 3u);
    // Everything after the target is the same for all three requests. The heads are compared as
    // whole strings, so the order, spelling and spacing of the headers count, and so does the
    // empty line at the end.
    const std::string tail =
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: TVC/1.0\r\n"
        "X-KorvanSetupAgent-Token: Tok1234\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(log[0].head, "GET /api/v1/printers" + tail);
    EXPECT_EQ(log[1].head, "GET /api/v1/printers/VX2400117/media?format=xml&type=media" + tail);
    EXPECT_EQ(log[2].head, "GET /api/v1/printers/VX2400117/media?bank=2&format=xml&type=mecha" + tail);
    for (const orltest::LoggedRequest& r : log) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_TRUE(r.body.empty());
        EXPECT_TRUE(r.complete);
    }
}

// ---------------------------------------------------------------------------
// Discovery replies as judged and logged, in one logging process.

struct DiscoveryStep {
    std::string raw;          // reply bytes; "@" stands for the HTTP port
    int expected;             // result of ORL_Open("NOPE", serial)
    std::string line;         // findServer's message; "" none; "R" and "@" replaced
    bool prefixOnly = false;  // the line only begins so (a system error text follows)
};

// Puts the port for every @ and the request for every marker, which is the byte 1 followed by R,
// so that an ordinary R in a message stays as it is. With port 5000, "port: @" becomes "port:
// 5000". Both loops search from the start again after each replacement, so the inserted texts must
// not contain the marker they replace, or the loop would never end.
std::string Fill(std::string text, const std::string& port, const std::string& request) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, port);
    for (std::size_t at; (at = text.find("\x01R")) != std::string::npos;) text.replace(at, 2, request);
    return text;
}

// The datagram the library sends when asked for the key NOPE, as its error lines quote it.
const char kNopeRequest[] = "{\"XQD\":\"1.1.0\",\"PRN\":\"NOPE\"}";

// The replies, each with the result and the line it gives, for the stand-in
// on that HTTP port.
std::vector<DiscoveryStep> DiscoverySteps(const std::string& port) {
    // Pads two replies to exactly 1024 and 1025 bytes, on either side of the longest reply
    // accepted. With port 5000 this beginning has 20 bytes, so 1002 x and the two closing bytes
    // make 1024. The port is written in directly and not as @, since filling it in later would
    // change the length.
    std::string big = "{\"Port\":" + port + ",\"pad\":\"";
    std::string exact = big + std::string(1024 - big.size() - 2, 'x') + "\"}";
    std::string over = big + std::string(1025 - big.size() - 2, 'x') + "\"}";
    // Even the replies that lead to this line end in server not found, because NOPE is not in the
    // printer list of the server that was found.
    const std::string found = "server found. ip: 127.0.0.1, port: @";
    // A reply without XQD is accepted, 1.1 is refused as unsupported, and 1.x gives the unexpected
    // error with no findServer line. A fraction in the port is dropped, and text after the closing
    // brace is ignored. A zero byte ends the reply: 10 bytes of JSON, the zero and xyz make the 14
    // given, and the JSON still counts, while a leading zero leaves nothing to read. Those two
    // strings need their explicit lengths, because a plain literal would be cut at the zero.
    return {
        {"", kPrnErrorServerNotFound, "error: server not found. request: \x01R, responce: "},
        {"hello", kPrnErrorServerNotFound, "error: corrupted reply. request: \x01R, reply: hello"},
        {"{\"Port\":true}", kPrnErrorServerNotFound, "error: corrupted reply. request: \x01R, reply: {\"Port\":true}"},
        {"{\"XQD\":\"1.1\",\"Port\":@}", kPrnErrorServerNotFound,
         "error: unsupported server version. request: \x01R, reply: {\"XQD\":\"1.1\",\"Port\":@}"},
        {"{\"XQD\":\"1.x\",\"Port\":@}", kPrnErrorUnexpected, ""},
        {"{\"Port\":@.9}", kPrnErrorServerNotFound, found},
        {"{\"Port\":@}trailing", kPrnErrorServerNotFound, found},
        {std::string("{\"Port\":@}\0xyz", 14), kPrnErrorServerNotFound, found},
        {std::string("\0{\"Port\":@}", 11), kPrnErrorServerNotFound, "error: corrupted reply. request: \x01R, reply: "},
        {exact, kPrnErrorServerNotFound, found},
        {over, kPrnErrorServerNotFound, "error: server not found. request: \x01R, responce: ", true},
        {"{\"Port\":-3}", kPrnErrorServerNotFound, "server found. ip: 127.0.0.1, port: -3"},
    };
}

// With the log folder on drive args[0]: opens with each reply of
// DiscoverySteps in turn, scripted through the stand-in's control port args[2]
// (HTTP port args[1]).
ORL_TEST_CHILD(OpenWithEachDiscoveryReply) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    const std::string& port = args.at(1);
    // Connects to the server that the parent runs, so the child can change the reply between two
    // opens while the whole log comes from one process.
    std::unique_ptr<orltest::MediaServer> server = orltest::MediaServer::Attach(std::stoi(port), std::stoi(args.at(2)));
    const std::vector<DiscoveryStep> steps = DiscoverySteps(port);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        orltest::DiscoveryReply reply;
        reply.mode = orltest::DiscoveryReply::kRaw;
        reply.raw = Fill(steps[i].raw, port, kNopeRequest);
        server->SetDiscoveryReply(reply);
        // The exit code names the step that failed: 14 means the reply at index 4.
        if (ORL_Open("NOPE", kOpenTypeSerial) != steps[i].expected) return 10 + static_cast<int>(i);
    }
    return 0;
}

TEST(DiscoveryReplyLog, RepliesAndTheirLines) {
    orltest::MediaServer server;
    e2e::LogDrive drive;
    const std::string port = std::to_string(server.HttpPort());
    const std::string request = kNopeRequest;
    // The child builds the same table from the same port, so index i means the same reply in both
    // processes.
    const std::vector<DiscoveryStep> steps = DiscoverySteps(port);
    orltest::ChildProcess child("OpenWithEachDiscoveryReply",
                                {drive.Root(), port, std::to_string(server.ControlPort())});
    ASSERT_EQ(child.Join(), 0);
    const std::vector<Line> lines = drive.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (Line{"OnceInit", "Vorn-API for win ver 1.2.0.94"}));
    // Walks through the log with one cursor. Each step uses up an Open line, a findServer line if
    // it has one, and an ORL_Open line. The twelve steps, one of them without the middle line, and
    // the init line make 36.
    std::size_t at = 1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], (Line{"PseudoPrinterManager::Open", "printer NOPE, open type 2"}));
        if (!steps[i].line.empty()) {
            ASSERT_LT(at, lines.size());
            const std::string want = Fill(steps[i].line, port, request);
            EXPECT_EQ(lines[at].function, "PseudoPrinterManager::findServer");
            if (steps[i].prefixOnly) {
                EXPECT_EQ(lines[at].message.substr(0, want.size()), want);
                // The message must go on after the expected beginning, so a reply that is too long
                // cannot pass for an empty one, whose line ends right there.
                EXPECT_GT(lines[at].message.size(), want.size());
            } else {
                EXPECT_EQ(lines[at].message, want);
            }
            ++at;
        }
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], (Line{"ORL_Open", "error: " + std::to_string(steps[i].expected)}));
    }
    // Nothing may be left over, so a line too many fails here even when all the expected ones were
    // found.
    EXPECT_EQ(at, lines.size());
}

// ---------------------------------------------------------------------------
// Opening by queue name when the discovery reply comes from another address.

// ---------------------------------------------------------------------------
// Language and print-mode selection as the text calls show it.

struct LangCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::string doc;  // bank 1 media document of printer A
    // Selects the path read from the document: 204 is data.MediaName, 1015 is
    // data.ModeInfo.Resolution.H, 1017 is the PMI of the mode itself and 1002 is
    // data.SpecialUse.Type.
    int id;
    // Counts only for paths through ModeInfo. Zero or a negative number takes the first mode; a
    // positive one needs a mode whose first PMI child has that value as a number, so 3 finds "03"
    // and " 3 " but not "3a".
    int pmi;
    const char* lang;
    int rc;
    std::string value;
};
// GoogleTest finds this by its name and prints the case name in messages; without it the struct
// would be shown as raw bytes.
void PrintTo(const LangCase& c, std::ostream* os) { *os << c.name; }

class LanguageThroughTextCalls : public ::testing::TestWithParam<LangCase> {};

// Builds a document with one MediaName for each pair of language and text. A null language leaves
// the attribute out, so {nullptr, "N"} gives an unmarked element. The texts go in unescaped and
// must not contain markup characters.
std::string Names(const std::vector<std::pair<const char*, const char*>>& variants) {
    std::string doc = "<data>";
    for (const auto& v : variants) {
        doc += "<MediaName";
        if (v.first) doc += std::string(" xml:lang=\"") + v.first + "\"";
        doc += std::string(">") + v.second + "</MediaName>";
    }
    return doc + "</data>";
}

// Builds one ModeInfo for each pair of PMI and horizontal resolution. The PMI is passed as text so
// that forms like "03" or "3a" can be written. The MediaName M in front gives path 204 something
// to find, whatever the pmi.
std::string Modes(const std::vector<std::pair<const char*, const char*>>& modes) {
    std::string doc = "<data><MediaName>M</MediaName>";
    for (const auto& m : modes)
        doc += std::string("<ModeInfo><PMI>") + m.first + "</PMI><Resolution><H>" + m.second +
               "</H></Resolution></ModeInfo>";
    return doc + "</data>";
}

TEST_P(LanguageThroughTextCalls, Selection) {
    const LangCase& c = GetParam();
    orltest::MediaServer server;
    server.SetDocument(orltest::DocumentRef::BankMedia(kSerialA, 1), c.doc);
    const int h = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_EQ(h, 1);
    const e2e::Text t = e2e::DataText(h, 1, c.pmi, c.id, c.lang);
    EXPECT_EQ(t.rc, c.rc);
    // Compared for failing cases too, which must leave the value empty.
    EXPECT_EQ(t.value, c.value);
}

// The language rule behind these rows: the first candidate with the same first two letters wins,
// in any case, so EN-us takes en-GB. Chinese codes must match in full, so zh passes over zh-CN.
// Without a match the first candidate beginning with en is taken, and without that the first of
// all. A match further down still beats an earlier English one. A leaf that is there but empty
// succeeds with an empty value; a missing one fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageThroughTextCalls,
    ::testing::Values(
        LangCase{"EnUsTakesEnGb", Names({{"fr", "F"}, {"en-GB", "G"}}), 204, 0, "EN-us", 0, "G"},
        LangCase{"FirstTwoLetterMatch", Names({{"ja-JP", "J1"}, {"ja", "J2"}}), 204, 0, "ja", 0, "J1"},
        LangCase{"ZhNeedsFullMatch", Names({{"zh-CN", "C"}, {"en", "E"}}), 204, 0, "zh", 0, "E"},
        LangCase{"ZhCnAnyCase", Names({{"zh-TW", "T"}, {"ZH-CN", "C"}}), 204, 0, "zh-cn", 0, "C"},
        LangCase{"MatchAfterEnglish", Names({{"en", "E"}, {"en-US", "U"}, {"ja", "J"}}), 204, 0, "ja", 0, "J"},
        LangCase{"FirstEnglishFallback", Names({{"en", "E"}, {"en-US", "U"}, {"ja", "J"}}), 204, 0, "de", 0, "E"},
        LangCase{"FirstCandidateDefault", Names({{"fr", "F"}, {"de", "D"}}), 204, 0, "ko", 0, "F"},
        LangCase{"UnmarkedFirstDefault", Names({{nullptr, "N"}, {"de", "D"}}), 204, 0, "ko", 0, "N"},
        LangCase{"SingleWhateverLanguage", Names({{"de", "D"}}), 204, 0, "ja", 0, "D"},
        LangCase{"OneLetterCode", Names({{"en", "E"}, {"e", "X"}}), 204, 0, "e", 0, "X"},
        LangCase{"EmptyLeaf", Names({{"en", ""}}), 204, 0, "en", 0, ""},
        LangCase{"DeeperMatchFirst",
                 "<data><SpecialUse><MediaName>S</MediaName></SpecialUse><MediaName>M</MediaName></data>", 204, 0, "en",
                 0, "S"},
        LangCase{"AttributeBeforeElement", "<data MediaName=\"A\"><MediaName>M</MediaName></data>", 204, 0, "en", 0,
                 "A"},
        LangCase{"PmiLeadingZero", Modes({{"1", "360"}, {"03", "720"}}), 1015, 3, "en", 0, "720"},
        LangCase{"PmiSpaced", Modes({{"1", "360"}, {" 3 ", "720"}}), 1015, 3, "en", 0, "720"},
        LangCase{"PmiNotANumber", Modes({{"1", "360"}, {"3a", "720"}}), 1015, 3, "en", kPrnErrorRequestFailed, ""},
        LangCase{"PmiZeroFirstMode", Modes({{"2", "360"}, {"1", "720"}}), 1015, 0, "en", 0, "360"},
        LangCase{"PmiNegativeFirstMode", Modes({{"2", "360"}, {"1", "720"}}), 1015, -1, "en", 0, "360"},
        LangCase{"PmiWithoutModePath", Modes({{"2", "360"}}), 204, 5, "en", 0, "M"},
        LangCase{"FirstPmiChildOnly",
                 "<data><ModeInfo><PMI>1</PMI><PMI>3</PMI><Resolution><H>A</H></Resolution></ModeInfo>"
                 "<ModeInfo><PMI>3</PMI><Resolution><H>B</H></Resolution></ModeInfo></data>",
                 1015, 3, "en", 0, "B"},
        LangCase{"NestedModeIsNoMode",
                 "<data><SpecialUse><ModeInfo><PMI>3</PMI><Resolution><H>A</H></Resolution></ModeInfo></SpecialUse>"
                 "</data>",
                 1015, 3, "en", kPrnErrorRequestFailed, ""},
        LangCase{"PmiLeafOfTheMode", Modes({{"1", "360"}, {"03", "720"}}), 1017, 3, "en", 0, "03"},
        LangCase{"ZhFullOtherwiseEnglish", Names({{"zh", "Z"}, {"en", "E"}}), 204, 0, "zh-hk", 0, "E"},
        LangCase{"ZhTwUpper", Names({{"zh-CN", "C"}, {"zh-tw", "T"}}), 204, 0, "ZH-TW", 0, "T"},
        LangCase{"EnglishByPrefix", Names({{"fr", "F"}, {"english", "G"}}), 204, 0, "ja", 0, "G"},
        LangCase{"LangAttrOnOtherAttrs",
                 "<data><MediaName id=\"1\" xml:lang=\"de\">D</MediaName><MediaName xml:lang=\"ja\" "
                 "id=\"2\">J</MediaName></data>",
                 204, 0, "ja", 0, "J"},
        LangCase{"NoModeInfo", Names({{"en", "E"}}), 1015, 1, "en", kPrnErrorRequestFailed, ""},
        LangCase{"NoLeaf", "<data><ID>1</ID></data>", 204, 0, "en", kPrnErrorRequestFailed, ""},
        LangCase{"NoParent", "<data><ID>1</ID></data>", 1002, 0, "en", kPrnErrorRequestFailed, ""}),
    [](const ::testing::TestParamInfo<LangCase>& info) { return std::string(info.param.name); });

// Logging to drive args[0]: text calls whose selection is not in the documents.
ORL_TEST_CHILD(AskForMissingSelections) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    const int h = ORL_Open(kSerialA, kOpenTypeSerial);
    if (h != 1) return 10;
    // A size of zero and no buffer are enough here, because each call fails at the selection,
    // before there is any value to return.
    int size = 0;
    // The same question is asked twice and must leave the same failure line twice.
    for (int i = 0; i < 2; ++i)
        if (ORL_GetMPSData(h, 1, 3, 1015, &size, nullptr, "en") != kPrnErrorRequestFailed) return 11;
    // Bank 2 has a data element but neither ModeInfo, SpecialUse nor MediaName, so these three
    // calls each give a different failure line.
    if (ORL_GetMPSData(h, 2, 4, 1015, &size, nullptr, "en") != kPrnErrorRequestFailed) return 12;
    if (ORL_GetMPSData(h, 2, 0, 1002, &size, nullptr, "en") != kPrnErrorRequestFailed) return 13;
    if (ORL_GetMPSData(h, 2, 0, 204, &size, nullptr, "ja") != kPrnErrorRequestFailed) return 14;
    if (ORL_GetMPSData(h, 5, 2, 1015, &size, nullptr, "en") != kPrnErrorRequestFailed) return 15;
    return 0;
}

// The failure lines of the selection, written again on every call.
TEST(SelectionLog, FailureLinesAreWrittenOnEveryCall) {
    orltest::MediaServer server;
    // The three documents bring out the different failures: bank 1 has modes but none with the
    // number 3, since "3a" does not count, bank 2 lacks every element asked for, and bank 5 has
    // the wrong root element.
    server.SetDocument(orltest::DocumentRef::BankMedia(kSerialA, 1), Modes({{"1", "360"}, {"3a", "720"}}));
    server.SetDocument(orltest::DocumentRef::BankMedia(kSerialA, 2), "<data><ID>1</ID></data>");
    server.SetDocument(orltest::DocumentRef::BankMedia(kSerialA, 5), "<other/>");
    e2e::LogDrive drive;
    orltest::ChildProcess child("AskForMissingSelections", {drive.Root()});
    ASSERT_EQ(child.Join(), 0);
    std::vector<std::string> selection;
    // Keeps only the lines of the selection itself; the open and the calls write others that do
    // not matter here.
    for (const Line& l : drive.Lines())
        if (l.function == "XmlData::GetAttributedString") selection.push_back(l.message);
    EXPECT_EQ(selection, (std::vector<std::string>{
                             "error: pmi not found. tag: data.ModeInfo.Resolution.H, pmi: 3",
                             "error: pmi not found. tag: data.ModeInfo.Resolution.H, pmi: 3",
                             "error: ModeInfo not found. tag: data.ModeInfo.Resolution.H, pmi: 4",
                             "error: tag not found. tag: data.SpecialUse.Type, pmi: 0",
                             "error: sequence. tag: data.MediaName, pmi: 0",
                             "error: sequence. tag: data.ModeInfo.Resolution.H, pmi: 2",
                         }));
}

// Logging to drive args[0]: keys and a reply holding format directives, the
// reply scripted through the control port args[2] (HTTP port args[1]).
ORL_TEST_CHILD(OpenWithFormatTexts) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    // Far longer than one line buffer would usually be, so a cut in the log line or in the quoted
    // request would show.
    const std::string longKey(3000, 'k');
    std::unique_ptr<orltest::MediaServer> server =
        orltest::MediaServer::Attach(std::stoi(args.at(1)), std::stoi(args.at(2)));
    // The key is in the ANSI code page, where FC is a single byte. It has to find the printer
    // whose queue name is stored in UTF-8.
    if (ORL_Open("Proof-B\xFCro", kOpenTypeQueueName) != 1) return 10;
    if (ORL_Open("%s%n%d", kOpenTypeSerial) != kPrnErrorServerNotFound) return 11;
    orltest::DiscoveryReply raw;
    // Set only now, because the two opens before it need the server's normal reply.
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
    // The first key keeps its FC byte in the log, although the datagram checked at the end holds
    // C3 BC in its place. The directives in the second key and in the last reply must come out
    // letter for letter.
    const std::vector<Line> expected = {
        {"OnceInit", "Vorn-API for win ver 1.2.0.94"},
        {"PseudoPrinterManager::Open", "printer Proof-B\xFCro, open type 1"},
        {"PseudoPrinterManager::findServer", "server found. ip: 127.0.0.1, port: " + port},
        {"PseudoPrinter::PseudoPrinter", "new printer serial:VX1600388, ip:192.168.10.37, server:127.0.0.1"},
        {"ORL_Open", "handle 1"},
        {"PseudoPrinterManager::Open", "printer %s%n%d, open type 2"},
        {"PseudoPrinterManager::findServer", "server found. ip: 127.0.0.1, port: " + port},
        {"ORL_Open", "error: -7"},
        {"PseudoPrinterManager::Open", "printer " + longKey + ", open type 2"},
        {"PseudoPrinterManager::findServer",
         "error: corrupted reply. request: {\"XQD\":\"1.1.0\",\"PRN\":\"" + longKey + "\"}, reply: %s%n%x"},
        {"ORL_Open", "error: -7"},
    };
    EXPECT_EQ(drive.Lines(), expected);
    const std::vector<orltest::LoggedDatagram> sent = server.DiscoveryLog();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].data, "{\"XQD\":\"1.1.0\",\"PRN\":\"Proof-B\xC3\xBCro\"}");
}

// A slow download holds only its own printer: other printers, opens, lookups
// and the close of that printer go on meanwhile, and the slow call, which found
// its printer before the close, finishes on it normally.
TEST(MediaConcurrency, SlowDownloadHoldsOnlyItsPrinter) {
    orltest::MediaServer server;
    const int a = ORL_Open(kSerialA, kOpenTypeSerial);
    const int b = ORL_Open(kSerialB, kOpenTypeSerial);
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    orltest::RouteReply slow;
    // Two seconds is the time in which all the checks on the other calls have to finish, since
    // they must run while this reply is still held back.
    slow.delayMs = 2000;
    slow.body = "<data><count>0</count><Series>slow</Series></data>";
    slow.query = std::string("format=xml&type=media");
    server.OverrideRoute("/api/v1/printers/" + std::string(kSerialA) + "/media", slow);

    // The only variable read while the thread still runs, hence atomic. The result and the buffer
    // are plain and may be read only after the join. They start as 1 and "#", so a call that never
    // wrote them would be noticed.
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
    // Waits up to 200 times 10 ms. Once the request is in the server's log, the slow call has
    // found its printer, so the close below can no longer make it fail with handle not found.
    for (int i = 0; i < 200; ++i) {
        const std::vector<std::string> t = e2e::Targets(server);
        if (std::find(t.begin(), t.end(), target) != t.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(e2e::ListText(b, 4).value, "VX-160");
    EXPECT_EQ(ORL_Open(kSerialB, kOpenTypeSerial), b);
    EXPECT_EQ(ORL_Close(a), kPrnNoError);
    EXPECT_EQ(e2e::ListXml(a).rc, kPrnErrorHandleNotFound);
    // Shows that all the calls above returned during the download and not after it. The thread
    // works on this function's locals, so it has to be joined before they are used or go out of
    // scope.
    EXPECT_FALSE(done.load());
    caller.join();
    EXPECT_EQ(slowRc, kPrnNoError);
    EXPECT_STREQ(slowBuf, "slow");
}

// A key with a quotation mark and a reverse solidus: escaped in the discovery
// request, compared with the record's value as it is.
TEST(KeyMatch, EscapedInTheRequestComparedUnescaped) {
    orltest::MediaServer server;
    orltest::RouteReply list;
    // Two layers of escapes: the literal gives the JSON text q\\\"x, which stands for the four
    // characters q\"x, the same as the key passed to ORL_Open.
    list.body =
        "{\"printers\":[{\"queueName\":\"q\\\\\\\"x\",\"IP\":\"1\",\"serial\":\"VX2400117\",\"modelName\":\"M\","
        "\"firm\":\"F\"}]}";
    server.OverrideRoute("/api/v1/printers", list);
    EXPECT_EQ(ORL_Open("q\\\"x", kOpenTypeQueueName), 1);
    ASSERT_EQ(server.DiscoveryLog().size(), 1u);
    // The datagram must hold the escaped form again. With a bare quotation mark the JSON string
    // would end after the reverse solidus and the request could not be parsed.
    EXPECT_EQ(server.DiscoveryLog()[0].data, "{\"XQD\":\"1.1.0\",\"PRN\":\"q\\\\\\\"x\"}");
}

}  // namespace
