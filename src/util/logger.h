#pragma once
#include <atomic>
#include <ctime>
#include <fstream>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/thread/mutex.hpp>

#include "util/string_format.h"

namespace logger {

// The one log file of the process.
class Logger {
public:
    Logger();
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // One line: time stamp, TAB, function ":" line, TAB, message, CR LF;
    // flushed.  After Close it writes nothing.
    void Log(const char* function, int line, const std::string& message);
    // Flushes and closes the file, under the same mutex as Log.
    void Close();

private:
    boost::mutex mutex_;
    std::ofstream stream_;
    // Guarded by mutex_: the time stamp text of the second stampTime_, made
    // once per second, and the buffer every line is assembled in.
    std::time_t stampTime_ = -1;
    std::string stamp_;
    std::string line_;
};

// Process-wide owning pointer; null while logging is off.
extern std::atomic<logger::Logger*> gLogger;

// Decides once whether this process logs (the log folder exists, is a
// directory and is writable) and creates the logger if so.
void InitLogger();
logger::Logger* GetLogger();
bool IsLogEnabled();
boost::filesystem::path GetSystemRootPath();
boost::filesystem::path GetLogFolderName();
boost::filesystem::path MakeLogFilePath();
// At exit: clears gLogger, then closes the logger's file.  The object itself
// is retired, not freed: a thread that read the pointer just before (a
// detached delivery thread) still finds a whole logger that writes nothing.
void DeleteLoggerAtExit();

}  // namespace logger

// The call-site pattern: the message is only formatted while logging is on.
//   ORL_LOG("PseudoPrinter::Notify", "handle %d", handle);
#define ORL_LOG(function, ...)                                                \
  do {                                                                        \
    if (::logger::Logger* orl_log_ = ::logger::GetLogger())                   \
      orl_log_->Log((function), __LINE__, ::util::StringFormat(__VA_ARGS__)); \
  } while (0)
