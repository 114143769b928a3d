#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "log_fixture.h"
#include "platform/platform.h"
#include "util/date_time.h"
#include "util/logger.h"

namespace {

class LoggerLine : public LogRoot {};

TEST_F(LoggerLine, LayoutWithCrLfAndEmbeddedLineFeed) {
    MakeFolder();
    {
        logger::Logger log;
        log.Log("ORL_Close", 123, "handle 1");
        log.Log("PseudoPrinter::Notify", 45, "first\nsecond");
        log.Log("Raw", 6, "cr lf\r\n");  // a line feed always gains a CR, as in text mode
    }
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, LogFileName(util::DateTime::Now().ToDateString(), platform::ProcessId()));
    EXPECT_EQ(MaskStamps(files.begin()->second),
              "<T>\tORL_Close:123\thandle 1\r\n"
              "<T>\tPseudoPrinter::Notify:45\tfirst\r\nsecond\r\n"
              "<T>\tRaw:6\tcr lf\r\r\n\r\n");
}

// Lines share one buffer and a stamp made once a second: a huge message
// between short ones leaves every line whole, and each stamp is the local
// time of its line.
TEST_F(LoggerLine, LongMessageBetweenShortOnesAndCurrentStamps) {
    MakeFolder();
    std::string huge;
    for (int i = 0; i < 20000; ++i) huge += "part\n";
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "part\r\n";
    const std::string before = util::DateTime::Now().ToString();
    {
        logger::Logger log;
        log.Log("A", 1, "short");
        log.Log("B", 22, huge);
        log.Log("C", 333, "again");
    }
    const std::string after = util::DateTime::Now().ToString();
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string& text = files.begin()->second;
    EXPECT_EQ(MaskStamps(text), "<T>\tA:1\tshort\r\n<T>\tB:22\t" + expected + "\r\n<T>\tC:333\tagain\r\n");
    const std::string first = text.substr(0, before.size());
    const std::string last = text.substr(text.rfind("\tC:333") - before.size(), before.size());
    for (const std::string& stamp : {first, last}) {
        EXPECT_LE(before, stamp);  // the text form sorts like the time
        EXPECT_LE(stamp, after);
    }
}

TEST_F(LoggerLine, AppendsToAnExistingFile) {
    MakeFolder();
    { logger::Logger().Log("A", 1, "one"); }
    { logger::Logger().Log("B", 2, "two"); }
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(MaskStamps(files.begin()->second), "<T>\tA:1\tone\r\n<T>\tB:2\ttwo\r\n");
}

TEST_F(LoggerLine, FileThatCannotBeOpenedDropsLines) {
    MakeFolder();
    fs::create_directory(logger::MakeLogFilePath());  // the file name is taken by a folder
    logger::Logger log;
    log.Log("A", 1, "dropped");
    EXPECT_TRUE(LogFiles().empty());
}

TEST(LoggerMacro, FormatsNothingWhileLoggingIsOff) {
    ASSERT_FALSE(logger::IsLogEnabled());
    int evaluated = 0;
    ORL_LOG("Test", "%d", ++evaluated);
    EXPECT_EQ(evaluated, 0);
}

class LoggerConcurrency : public LogRoot {};

TEST_F(LoggerConcurrency, LinesFromManyThreadsStayWhole) {
    MakeFolder();
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    {
        logger::Logger log;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i) log.Log("Worker", t, util::StringFormat("thread %d line %d", t, i));
            });
        for (std::thread& th : threads) th.join();
    }
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    std::istringstream in(MaskStamps(files.begin()->second));
    std::set<std::pair<int, int>> seen;
    std::string text;
    while (std::getline(in, text)) {
        int worker = -1, t = -2, i = -1, used = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "<T>\tWorker:%d\tthread %d line %d\r%n", &worker, &t, &i, &used), 3)
            << text;
        ASSERT_EQ(static_cast<std::size_t>(used), text.size()) << text;
        EXPECT_EQ(worker, t);
        seen.emplace(t, i);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
