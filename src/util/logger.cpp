#include "util/logger.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/once.hpp>

#include "platform/file_path.h"
#include "platform/platform.h"
#include "util/date_time.h"

namespace logger {

std::atomic<Logger*> gLogger{nullptr};

namespace {

// DeleteLoggerAtExit is registered while the library loads, before any
// process-wide singleton is constructed: exit handlers run in reverse order of
// registration, so the logger is destroyed after those singletons and they can
// log until they are gone.  The explicit priority puts this constructor ahead
// of every static object of default priority in any translation unit, whatever
// the link order; objects that must be destroyed after the logger would need a
// lower number, and none exists.
struct LoggerExitRegistration {
    LoggerExitRegistration() { std::atexit(DeleteLoggerAtExit); }
};
__attribute__((init_priority(150))) LoggerExitRegistration gLoggerExitRegistration;

// Whether this process logs is decided by the first InitLogger only.
boost::once_flag gLoggerDecided = BOOST_ONCE_INIT;

// Windows text mode stores every line feed as CR LF; so does the log file.
void AppendWithCrLf(std::string& line, const std::string& text) {
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
        line.append(text, from, at - from);
        line += "\r\n";
    }
    line.append(text, from, std::string::npos);
}

// The line buffer keeps at most this much room after a line: a rare huge
// message (a client's long text) is not held for the rest of the process.
const std::size_t kKeptLineRoom = 64 * 1024;

}  // namespace

Logger::Logger() {
    boost::mutex::scoped_lock lock(mutex_);
    stream_.open(platform::FileOpenText(MakeLogFilePath()), std::ios::out | std::ios::app | std::ios::binary);
}

Logger::~Logger() { Close(); }

void Logger::Close() {
    boost::mutex::scoped_lock lock(mutex_);
    if (!stream_.is_open()) return;
    stream_.flush();
    stream_.close();
}

void Logger::Log(const char* function, int line, const std::string& message) {
    boost::mutex::scoped_lock lock(mutex_);
    if (!stream_.is_open()) return;
    // The local time text changes once a second; it is made again only when
    // the calendar second differs from the last line's.
    const std::time_t now = std::time(nullptr);
    if (now != stampTime_ || stamp_.empty()) {
        stamp_ = util::DateTime::Now().ToString();
        stampTime_ = now;
    }
    char number[16];
    const std::to_chars_result digits = std::to_chars(number, number + sizeof number, line);
    std::string& text = line_;  // keeps its room from line to line
    text.assign(stamp_);
    text += '\t';
    text += function != nullptr ? function : "";
    text += ':';
    text.append(number, digits.ptr);
    text += '\t';
    AppendWithCrLf(text, message);
    text += "\r\n";
    stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream_.flush();
    if (text.capacity() > kKeptLineRoom) std::string().swap(text);
}

namespace {

// The folder must exist (symbolic links followed), be a directory and have
// its owner-write permission bit set.  The bit is read rather than asking
// access(2), which says yes to root whatever the bits are.
void DecideLogging() {
    if (gLogger.load(std::memory_order_acquire) != nullptr) return;
    const boost::filesystem::path folder = GetSystemRootPath() / GetLogFolderName();
    boost::system::error_code ec;
    const boost::filesystem::file_status st = boost::filesystem::status(folder, ec);
    if (ec) return;  // the status query itself failed: logging stays off
    if (st.type() != boost::filesystem::directory_file) return;
    if ((st.permissions() & boost::filesystem::owner_write) == 0) return;
    gLogger.store(new logger::Logger(), std::memory_order_release);
}

}  // namespace

void InitLogger() { boost::call_once(gLoggerDecided, &DecideLogging); }

logger::Logger* GetLogger() { return gLogger.load(std::memory_order_acquire); }

bool IsLogEnabled() { return GetLogger() != nullptr; }

boost::filesystem::path GetSystemRootPath() { return platform::PathFromUtf8(platform::SystemDriveRoot()); }

boost::filesystem::path GetLogFolderName() { return boost::filesystem::path("Korvan/vorn-api-log"); }

boost::filesystem::path MakeLogFilePath() {
    const std::string date = util::DateTime::Now().ToDateString();
    const int pid = platform::ProcessId();
    char name[255];
    std::snprintf(name, sizeof name, "vorn-log_%s_%d.log", date.c_str(), pid);
    return GetSystemRootPath() / GetLogFolderName() / name;
}

// The logger after exit: closed, and reachable from here for the rest of the
// process (so that leak checkers see it as kept, not lost).  External
// linkage, so that the store below is never optimised away.
extern std::atomic<logger::Logger*> gRetiredLogger;
std::atomic<logger::Logger*> gRetiredLogger{nullptr};

void DeleteLoggerAtExit() {
    Logger* retired = gLogger.exchange(nullptr, std::memory_order_acq_rel);
    if (retired == nullptr) return;
    // Every line is flushed when written.  A thread that the process's exit
    // ended may hold the logger's mutex, which Close would wait for.
    if (!platform::OtherThreadsEnded()) retired->Close();
    gRetiredLogger.store(retired);
}

}  // namespace logger
