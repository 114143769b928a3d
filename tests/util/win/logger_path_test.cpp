// The log file's path on Windows: the root of the Windows directory's drive,
// "Korvan/vorn-api-log" as the folder text, the dated name.
#include <string>

#include "platform/platform.h"
#include "util/date_time.h"
#include "util/log_fixture.h"
#include "util/logger.h"

namespace {

using LoggerPath = LogRoot;

TEST_F(LoggerPath, PathIsTheWindowsDrivesRootFolderAndDatedName) {
    EXPECT_EQ(logger::GetLogFolderName().string(), "Korvan/vorn-api-log");
    EXPECT_EQ(logger::GetSystemRootPath().string(), "C:\\");
    EXPECT_EQ(logger::MakeLogFilePath().string(),
              "C:\\Korvan/vorn-api-log\\" + LogFileName(util::DateTime::Now().ToDateString(), platform::ProcessId()));
}

}  // namespace
