#pragma once
// Small helpers of the end-to-end tests: text calls through the C interface,
// the stand-in's request log as targets, the listener's socket, log folders
// and the lines expected in them, opening both sample printers.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "ORL_MDL.h"
#include "support/mediaserver_fixture.h"
#include "support/system_drive.h"
#include "support/test_socket.h"

namespace e2e {

// A pointer as the library's log lines show it: 16 upper-case hexadecimal
// digits.
inline std::string PointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
    return text;
}

// A text call's result code and text (empty unless the code is 0).
struct Text {
    int rc;
    std::string value;
};

// Runs a text call with a size query first, then with a buffer of the size asked for.
template <class Call>
Text CallText(Call call) {
    int size = 0;
    int rc = call(&size, nullptr);
    if (rc != kPrnErrorBufferTooSmall) return Text{rc, std::string()};
    std::vector<char> buf(static_cast<std::size_t>(size));
    rc = call(&size, buf.data());
    return Text{rc, rc == kPrnNoError ? std::string(buf.data()) : std::string()};
}

inline Text ListText(int handle, int id, const char* lang = "") {
    return CallText([&](int* size, char* buf) { return ORL_GetMPSList(handle, id, size, buf, lang); });
}
inline Text DataText(int handle, int bank, int pmi, int id, const char* lang = "") {
    return CallText([&](int* size, char* buf) { return ORL_GetMPSData(handle, bank, pmi, id, size, buf, lang); });
}
inline Text ListXml(int handle) {
    return CallText([&](int* size, char* buf) { return ORL_GetMPSListXML(handle, size, buf); });
}
inline Text DataXml(int handle, int bank, int type) {
    return CallText([&](int* size, char* buf) { return ORL_GetMPSDataXML(handle, bank, type, size, buf); });
}

// The request targets the stand-in received, oldest first.
inline std::vector<std::string> Targets(orltest::MediaServer& server) {
    std::vector<std::string> targets;
    for (const orltest::LoggedRequest& r : server.RequestLog()) targets.push_back(r.target);
    return targets;
}

inline std::string MediaTarget(const std::string& serial, const std::string& query) {
    return "/api/v1/printers/" + serial + "/media?" + query;
}

// The number of UDP sockets of this network namespace bound to the
// notification port 30559 (the listener holds one while it runs).
inline int NotificationPortSockets() { return orltest::BoundUdpSockets(30559); }

// A file's bytes ("" when it cannot be read).
inline std::string ReadFile(const boost::filesystem::path& file) {
    std::ifstream in(file.string(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Writes bytes as the whole file; throws when that fails.
inline void WriteFile(const boost::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The log folder of the library on a system drive.
inline boost::filesystem::path LogFolder(const std::string& drive) {
    return boost::filesystem::path(drive) / "Korvan" / "vorn-api-log";
}

// The test's system drive (orltest::TestDrive) holding the log folder; the
// folder goes with the object.
class LogDrive {
public:
    LogDrive() { boost::filesystem::create_directories(Folder()); }
    std::string Root() const { return drive_.Root().string(); }
    boost::filesystem::path Folder() const { return LogFolder(Root()); }

    // One logged line: the function name and the message (time stamp and
    // source line dropped).
    struct Line {
        std::string function;
        std::string message;
        bool operator==(const Line& o) const { return function == o.function && message == o.message; }
    };

    // The lines of the one log file of the folder (empty when there is none).
    std::vector<Line> Lines() const {
        std::vector<Line> lines;
        for (boost::filesystem::directory_iterator it(Folder()), end; it != end; ++it) {
            const std::string text = ReadFile(it->path());
            std::size_t pos = 0;
            while (pos < text.size()) {
                std::size_t lineEnd = text.find("\r\n", pos);
                if (lineEnd == std::string::npos) lineEnd = text.size();
                const std::string line = text.substr(pos, lineEnd - pos);
                pos = lineEnd + 2;
                const std::size_t tab1 = line.find('\t');
                const std::size_t tab2 = line.find('\t', tab1 + 1);
                if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
                std::string where = line.substr(tab1 + 1, tab2 - tab1 - 1);
                where = where.substr(0, where.rfind(':'));
                lines.push_back(Line{where, line.substr(tab2 + 1)});
            }
        }
        return lines;
    }

    std::size_t FileCount() const {
        std::size_t n = 0;
        for (boost::filesystem::directory_iterator it(Folder()), end; it != end; ++it) ++n;
        return n;
    }

private:
    orltest::TestDrive drive_;
};

inline std::ostream& operator<<(std::ostream& os, const LogDrive::Line& l) {
    return os << "{" << l.function << " | " << l.message << "}";
}

// The lines an open writes, as the tests expect them.
inline LogDrive::Line BannerLine() { return {"OnceInit", "Vorn-API for win ver 1.2.0.94"}; }
inline LogDrive::Line OpenLine(const std::string& key, int openType) {
    return {"PseudoPrinterManager::Open", "printer " + key + ", open type " + std::to_string(openType)};
}
inline LogDrive::Line FoundLine(const std::string& port, const std::string& replier = "127.0.0.1") {
    return {"PseudoPrinterManager::findServer", "server found. ip: " + replier + ", port: " + port};
}
inline LogDrive::Line NewPrinterLine(const std::string& serial, const std::string& ip) {
    return {"PseudoPrinter::PseudoPrinter", "new printer serial:" + serial + ", ip:" + ip + ", server:127.0.0.1"};
}

// The five lines that open a log: the banner, then a first open that finds
// the server and makes printer <serial> at <ip> under handle 1.
inline std::vector<LogDrive::Line> OpeningLines(const std::string& key, int openType, const std::string& port,
                                                const std::string& serial, const std::string& ip,
                                                const std::string& replier = "127.0.0.1") {
    return {BannerLine(),
            OpenLine(key, openType),
            FoundLine(port, replier),
            NewPrinterLine(serial, ip),
            {"ORL_Open", "handle 1"}};
}

// Opens printers A and B of the sample data in a process that has opened
// nothing yet: they get handles 1 and 2.
inline void OpenBothPrinters(int* a, int* b) {
    *a = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
    *b = ORL_Open(orltest::kSerialB, kOpenTypeSerial);
    ASSERT_EQ(*a, 1);
    ASSERT_EQ(*b, 2);
}

}  // namespace e2e
