// The logger at exit: threads that still log (detached notification threads)
// find a closed logger, never a freed one.  Also run under ThreadSanitizer.
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "util/log_fixture.h"
#include "util/logger.h"

namespace {

ORL_TEST_CHILD(ExitWhileADetachedThreadLogs) {
    logger::InitLogger();
    logger::Logger* early = logger::GetLogger();
    if (early == nullptr) return 2;
    static std::atomic<int> lines{0};  // no destructor: usable through the exit
    std::thread([early] {
        for (;;) {
            early->Log("Detached", 1, "still running");
            ORL_LOG("Detached", "through the process-wide pointer");
            ++lines;
        }
    }).detach();
    while (lines.load() < 100) std::this_thread::yield();
    return 0;  // the return from main runs the exit handlers while the thread logs on
}

class LoggerExitConcurrency : public LogRoot {
protected:
    void SetUp() override {
        LogRoot::SetUp();
        MakeFolder();
    }
    std::string OnlyFile() {
        const auto files = LogFiles();
        return files.size() == 1 ? files.begin()->second : std::string("(not one file)");
    }
};

// A caller that read the logger pointer before the exit logs into a closed
// file: nothing is written and nothing breaks.
TEST_F(LoggerExitConcurrency, CallerWithAnOldPointerFindsAClosedLogger) {
    logger::InitLogger();
    logger::Logger* early = logger::GetLogger();
    ASSERT_NE(early, nullptr);
    ORL_LOG("Test", "before");
    logger::DeleteLoggerAtExit();
    EXPECT_EQ(logger::GetLogger(), nullptr);
    EXPECT_FALSE(logger::IsLogEnabled());
    early->Log("Late", 1, "after");
    ORL_LOG("Test", "after");
    logger::DeleteLoggerAtExit();  // a second time does nothing

    const std::string text = OnlyFile();
    EXPECT_NE(text.find("\tTest:"), std::string::npos) << text;
    EXPECT_EQ(text.find("after"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Threads keep logging, some through pointers read long before, while the
// logger is retired under them; every line written is whole.
TEST_F(LoggerExitConcurrency, ThreadsLogWhileTheLoggerIsRetired) {
    logger::InitLogger();
    logger::Logger* early = logger::GetLogger();
    ASSERT_NE(early, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> lines{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!stop) {
                if (t % 2 == 0) {
                    early->Log("Old", t, "through an old pointer");
                } else {
                    ORL_LOG("New", "through the process-wide pointer %d", t);
                }
                ++lines;
            }
        });
    }
    while (lines.load() < 200) std::this_thread::yield();
    logger::DeleteLoggerAtExit();
    const int atRetirement = lines.load();
    while (lines.load() < atRetirement + 200) std::this_thread::yield();
    stop = true;
    for (std::thread& th : threads) th.join();

    std::istringstream in(MaskStamps(OnlyFile()));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        EXPECT_EQ(line.rfind("<T>\t", 0), 0u) << line;
        EXPECT_EQ(line.back(), '\r') << line;
    }
    EXPECT_GT(count, 0);
    EXPECT_LE(count, lines.load());
}

// A process that exits while a detached thread logs ends cleanly.
TEST_F(LoggerExitConcurrency, ProcessExitsWhileADetachedThreadLogs) {
    const int status = RunInChild("ExitWhileADetachedThreadLogs");
    EXPECT_EQ(status, 0);
    const std::string text = OnlyFile();
    EXPECT_NE(text.find("\tDetached:"), std::string::npos);
}

}  // namespace
