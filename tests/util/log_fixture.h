#pragma once
// A temporary system-drive root for logger tests, the files of its log
// folder, and forked child processes (whether a process logs is decided once
// per process, so every InitLogger case runs in a child of its own).
#include <sys/wait.h>
#include <unistd.h>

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

#include "platform/scoped_env.h"

namespace fs = boost::filesystem;

class LogRoot : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orl-log-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        env_.reset(new ScopedEnv("ORL_MDL_SYSTEM_DRIVE", root_.c_str()));
    }
    void TearDown() override {
        env_.reset();
        boost::system::error_code ec;
        fs::permissions(Folder(), fs::owner_all, ec);
        fs::remove_all(root_, ec);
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

    std::string root_;
    std::unique_ptr<ScopedEnv> env_;
};

// Runs body in a forked child that ends through exit() (so exit handlers run)
// with body's result; returns that result, or -1 when the child did not exit
// normally.
inline int RunInChild(const std::function<int()>& body, pid_t* childPid = nullptr) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) std::exit(body());
    if (pid < 0) return -1;
    if (childPid != nullptr) *childPid = pid;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

inline std::string LogFileName(const std::string& date, int pid) {
    std::ostringstream name;
    name << "vorn-log_" << date << '_' << pid << ".log";
    return name.str();
}
