// Whether a process logs, decided by InitLogger; each case runs in a child.
#include <sys/stat.h>

#include <cstdlib>

#include "log_fixture.h"
#include "platform/platform.h"
#include "util/date_time.h"
#include "util/logger.h"

namespace {

// A singleton of default static-initialisation priority, like the library's
// own: it is constructed after the logger's exit handler was registered, so it
// can still log while it is destroyed at exit.
struct LateSingleton {
    ~LateSingleton() { ORL_LOG("LateSingleton::~LateSingleton", "%s", "gone"); }
} gLateSingleton;

// Starts logging and logs one line; 1 when the process logs.
ORL_TEST_CHILD(InitAndLogOnce) {
    logger::InitLogger();
    ORL_LOG("OnceInit", "%s", "Vorn-API for win ver 1.2.0.94");
    return logger::IsLogEnabled() ? 1 : 0;
}

// Decides, then makes the log folder args[0] and decides again.
ORL_TEST_CHILD(InitThenMakeTheFolder) {
    logger::InitLogger();
    fs::create_directories(fs::path(args.at(0)));
    logger::InitLogger();
    ORL_LOG("Test", "%s", "too late");
    return logger::IsLogEnabled() ? 1 : 0;
}

ORL_TEST_CHILD(InitOnly) {
    logger::InitLogger();
    return logger::IsLogEnabled() ? 1 : 0;
}

ORL_TEST_CHILD(LogTheProcessId) {
    logger::InitLogger();
    ORL_LOG("Test", "pid %d", platform::ProcessId());
    return logger::IsLogEnabled() ? 1 : 0;
}

ORL_TEST_CHILD(LogFromAnExitHandler) {
    logger::InitLogger();
    std::atexit([] { ORL_LOG("AtExit", "%s", "late handler"); });
    return logger::IsLogEnabled() ? 1 : 0;
}

struct InitCase {
    const char* name;
    std::function<void(const fs::path& folder)> prepare;  // in the parent, before the child
    bool logs;
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class InitLoggerCase : public LogRoot, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitLoggerCase, DecidesFromTheFolder) {
    const InitCase& c = GetParam();
    c.prepare(Folder());
    if (std::string(c.name) == "ReadOnly" && (fs::status(Folder()).permissions() & fs::owner_write))
        GTEST_SKIP() << "this file system does not keep a folder's read-only attribute (Wine ignores it on folders)";
    unsigned long pid = 0;
    const int rc = RunInChild("InitAndLogOnce", {}, &pid);
    ASSERT_EQ(rc, c.logs ? 1 : 0);
    const auto files = LogFiles();
    if (!c.logs) {
        EXPECT_TRUE(files.empty());
        return;
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, LogFileName(util::DateTime::Now().ToDateString(), pid));
    EXPECT_NE(files.begin()->second.find("\tOnceInit:"), std::string::npos);
    EXPECT_NE(files.begin()->second.find("\tVorn-API for win ver 1.2.0.94\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Folders, InitLoggerCase,
                         ::testing::Values(InitCase{"Present", [](const fs::path& f) { fs::create_directories(f); },
                                                    true},
                                           InitCase{"Missing", [](const fs::path&) {}, false},
                                           InitCase{"NotADirectory",
                                                    [](const fs::path& f) {
                                                        fs::create_directories(f.parent_path());
                                                        std::ofstream(f.string()) << "x";
                                                    },
                                                    false},
                                           // The owner-write bit decides, also for root (which may write anyway).
                                           InitCase{"ReadOnly",
                                                    [](const fs::path& f) {
                                                        fs::create_directories(f);
                                                        fs::permissions(f, fs::owner_read | fs::owner_exe |
                                                                               fs::group_read | fs::group_exe |
                                                                               fs::others_read | fs::others_exe);
                                                    },
                                                    false},
                                           InitCase{"OwnerWriteOnly",
                                                    [](const fs::path& f) {
                                                        fs::create_directories(f);
                                                        fs::permissions(f, fs::owner_all);
                                                    },
                                                    true},
                                           // The status query fails (too many levels of symbolic links).
                                           InitCase{"StatusError",
                                                    [](const fs::path& f) {
                                                        fs::create_directories(f.parent_path());
                                                        fs::create_symlink(f.filename(), f);
                                                    },
                                                    false}),
                         [](const ::testing::TestParamInfo<InitCase>& p) { return std::string(p.param.name); });

class InitLoggerOnce : public LogRoot {};

TEST_F(InitLoggerOnce, FolderCreatedAfterTheDecisionHasNoEffect) {
    const fs::path folder = Folder();
    const int rc = RunInChild("InitThenMakeTheFolder", {folder.string()});
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(LogFiles().empty());
}

TEST_F(InitLoggerOnce, NeverCreatesTheFolder) {
    EXPECT_EQ(RunInChild("InitOnly"), 0);
    EXPECT_FALSE(fs::exists(fs::path(root_) / "Korvan"));
}

TEST_F(InitLoggerOnce, TwoProcessesWriteTwoFiles) {
    MakeFolder();
    unsigned long first = 0, second = 0;
    ASSERT_EQ(RunInChild("LogTheProcessId", {}, &first), 1);
    ASSERT_EQ(RunInChild("LogTheProcessId", {}, &second), 1);
    ASSERT_NE(first, second);
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 2u);
    const std::string date = util::DateTime::Now().ToDateString();
    for (unsigned long pid : {first, second}) {
        const auto it = files.find(LogFileName(date, pid));
        ASSERT_NE(it, files.end()) << pid;
        EXPECT_NE(it->second.find("\tpid " + std::to_string(pid) + "\r\n"), std::string::npos);
    }
}

// The logger outlives what is constructed or registered after load: a static
// singleton's destructor and a later exit handler still log.  At exit the
// logger goes, and nothing logs after that.
TEST_F(InitLoggerOnce, OutlivesLaterSingletonsAndExitHandlers) {
    MakeFolder();
    ASSERT_EQ(RunInChild("LogFromAnExitHandler"), 1);
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string& text = files.begin()->second;
    const auto handler = text.find("\tlate handler\r\n");
    const auto singleton = text.find("\tLateSingleton::~LateSingleton:");
    EXPECT_NE(handler, std::string::npos) << text;
    EXPECT_NE(singleton, std::string::npos) << text;
}

}  // namespace
