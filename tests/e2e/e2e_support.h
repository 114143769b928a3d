#pragma once
// Small helpers of the end-to-end tests: text calls through the C interface,
// the stand-in's request log as targets, the listener's socket, log folders.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The system drive of the test (orltest::MakeTestDrive) with the log folder
// Korvan/vorn-api-log made on it; the folder (and a temporary drive) is
// removed with the object.
class LogDrive {
public:
    LogDrive() : drive_(orltest::MakeTestDrive()), root_(drive_.root) {
        boost::filesystem::create_directories(root_ / "Korvan" / "vorn-api-log");
    }
    ~LogDrive() {
        boost::system::error_code ec;
        boost::filesystem::remove_all(drive_.temporary ? root_ : root_ / "Korvan", ec);
    }
    std::string Root() const { return root_.string(); }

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
        for (boost::filesystem::directory_iterator it(root_ / "Korvan" / "vorn-api-log"), end; it != end; ++it) {
            std::ifstream in(it->path().string(), std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            const std::string text = all.str();
            std::size_t pos = 0;
            while (pos < text.size()) {
                std::size_t end = text.find("\r\n", pos);
                if (end == std::string::npos) end = text.size();
                const std::string line = text.substr(pos, end - pos);
                pos = end + 2;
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
        for (boost::filesystem::directory_iterator it(root_ / "Korvan" / "vorn-api-log"), end; it != end; ++it) ++n;
        return n;
    }

private:
    orltest::TestDrive drive_;
    boost::filesystem::path root_;
};

inline std::ostream& operator<<(std::ostream& os, const LogDrive::Line& l) {
    return os << "{" << l.function << " | " << l.message << "}";
}

}  // namespace e2e
