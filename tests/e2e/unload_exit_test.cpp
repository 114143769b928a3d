// A client process that ends (returns from main, dlcloses the library first,
// or exits from inside a receiver) while printers are open, receivers are
// registered and running, and notifications keep arriving: it must end
// cleanly, every time.  The child is tests/e2e/unload_child; the
// notifications come from the stand-in while it runs.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "e2e/e2e_support.h"
#include "support/environment.h"

namespace {

using orltest::kSerialA;
using orltest::kSerialB;
using orltest::Notification;

struct ChildResult {
    int status;          // exit status, 128 + signal, or -1 when it had to be killed
    std::string output;  // its stdout and stderr
};

// Runs the child in this mode, with logging on, sending notifications to
// both printers until it has ended (at most 20 s).
ChildResult RunChild(orltest::MediaServer& server, const e2e::LogDrive& drive, const char* mode) {
    orltest::ChildOptions options;
    options.program = ORL_UNLOAD_CHILD_PATH;
    options.args = {ORL_MDL_SO_PATH, mode};
    options.env = {{"ORL_MDL_SYSTEM_DRIVE", drive.Root()}};
    options.outputFile = drive.Root() + "/child-output.txt";
    std::unique_ptr<orltest::ChildProcess> child;
    try {
        child.reset(new orltest::ChildProcess(options));
    } catch (const std::exception& e) {
        return ChildResult{-1, e.what()};
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    int n = 0;
    while (!child->WaitFor(0, &status)) {
        if (std::chrono::steady_clock::now() > deadline) {
            child->Kill();
            child->Join();
            return ChildResult{-1, e2e::ReadFile(options.outputFile)};
        }
        const std::string value = std::to_string(n++);
        server.SendNotification(Notification::UpdatedMedia(n % 2 ? kSerialA : kSerialB, value));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ChildResult{status, e2e::ReadFile(options.outputFile)};
}

// Each child's log file ends with a whole line.
void ExpectWholeLogFiles(const e2e::LogDrive& drive, std::size_t files) {
    const boost::filesystem::path folder = drive.Folder();
    std::size_t seen = 0;
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it, ++seen) {
        const std::string text = e2e::ReadFile(it->path());
        ASSERT_GE(text.size(), 2u) << it->path();
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << it->path();
        EXPECT_NE(text.find("\tPseudoPrinter::Notify:"), std::string::npos) << it->path();
    }
    EXPECT_EQ(seen, files);
}

class UnloadConcurrency : public ::testing::TestWithParam<const char*> {
protected:
    orltest::MediaServer server_;
};

TEST_P(UnloadConcurrency, EndsCleanlyWhileNotificationsArrive) {
    const int kRuns = 12;
    e2e::LogDrive drive;
    for (int run = 0; run < kRuns; ++run) {
        const ChildResult result = RunChild(server_, drive, GetParam());
        ASSERT_EQ(result.status, 0) << "run " << run << ":\n" << result.output;
        EXPECT_EQ(result.output, "") << "run " << run;
    }
    ExpectWholeLogFiles(drive, kRuns);
}

INSTANTIATE_TEST_SUITE_P(Modes, UnloadConcurrency, ::testing::Values("exit", "dlclose", "exit-in-receiver"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A receiver that is running when the process begins to exit may still call
// the library while the exit waits for it: the item-id table, the access
// token (made long enough to live on the heap) and the other constants are
// all still there, so it gets the same answers as before.
TEST(ExitConcurrency, ReceiverRunningAtExitStillGetsAnswers) {
    orltest::SetEnv("ORL_MDL_TOKEN", "exit-test-token-0123456789abcdef");  // for the server too
    orltest::MediaServer server;
    e2e::LogDrive drive;
    for (int run = 0; run < 3; ++run) {
        const ChildResult result = RunChild(server, drive, "calls-at-exit");
        ASSERT_EQ(result.status, 0) << "run " << run << ":\n" << result.output;
        EXPECT_EQ(result.output, "") << "run " << run;
    }
}

// A receiver that never returns holds the exit up for a bounded time only,
// and the process still ends cleanly.
TEST(UnloadExit, StuckReceiverDoesNotHoldTheExitForEver) {
    orltest::MediaServer server;
    e2e::LogDrive drive;
    const ChildResult result = RunChild(server, drive, "stuck");  // -1 if it had to be killed
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

}  // namespace
