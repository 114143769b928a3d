#pragma once
// A temporary system-drive root for logger tests, the files of its log
// folder, and child processes (whether a process logs is decided once per
// process, so every InitLogger case runs in a child of its own).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "support/child_process.h"
#include "support/environment.h"
#include "support/system_drive.h"

namespace fs = boost::filesystem;

class LogRoot : public ::testing::Test {
protected:
    void SetUp() override { env_.reset(new orltest::ScopedEnv("ORL_MDL_SYSTEM_DRIVE", root_.c_str())); }
    void TearDown() override {
        env_.reset();
        boost::system::error_code ec;
        fs::permissions(Folder(), fs::owner_all, ec);  // so that the drive can be removed
    }

    fs::path Folder() const { return fs::path(root_) / "Korvan" / "vorn-api-log"; }
    void MakeFolder() const { fs::create_directories(Folder()); }

    // File name -> contents of the regular files in the log folder.
    std::map<std::string, std::string> LogFiles() const {
        std::map<std::string, std::string> files;
        boost::system::error_code ec;
        if (!fs::is_directory(Folder(), ec)) return files;
        for (fs::directory_iterator it(Folder()), end; it != end; ++it) {
            if (!fs::is_regular_file(it->status())) continue;
            std::ifstream in(it->path().string(), std::ios::binary);
            files[it->path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

    const orltest::TestDrive drive_;
    const std::string root_ = drive_.Root().string();
    std::unique_ptr<orltest::ScopedEnv> env_;
};

// Runs the child body of that name (ORL_TEST_CHILD; it ends through the
// return from main, so exit handlers run) and returns its exit status; its
// process id in *childPid.
inline int RunInChild(const char* body, const orltest::ChildArgs& args = orltest::ChildArgs(),
                      unsigned long* childPid = nullptr) {
    orltest::ChildProcess child(body, args);
    if (childPid != nullptr) *childPid = child.Pid();
    return child.Join();
}

// The log text with each time stamp that opens a physical line replaced by
// "<T>"; a stamp is "YYYY/MM/DD hh:mm:ss".
inline std::string MaskStamps(const std::string& text) {
    static const char kShape[] = "0000/00/00 00:00:00";
    const std::size_t n = sizeof kShape - 1;
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        bool stamp = text.size() - pos >= n;
        for (std::size_t i = 0; stamp && i < n; ++i) {
            const char c = text[pos + i];
            stamp = kShape[i] == '0' ? (c >= '0' && c <= '9') : c == kShape[i];
        }
        if (stamp) {
            out += "<T>";
            pos += n;
        }
        const std::size_t end = text.find('\n', pos);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        out.append(text, pos, stop - pos);
        pos = stop;
    }
    return out;
}

inline std::string LogFileName(const std::string& date, unsigned long pid) {
    std::ostringstream name;
    name << "vorn-log_" << date << '_' << pid << ".log";
    return name.str();
}
