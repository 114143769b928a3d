// The log file's path on Linux: the root named by $ORL_MDL_SYSTEM_DRIVE (with
// or without a separator at its end), the folder, the dated name.
#include <string>

#include "platform/platform.h"
#include "support/environment.h"
#include "util/date_time.h"
#include "util/log_fixture.h"
#include "util/logger.h"

namespace {

using LoggerPath = LogRoot;

TEST_F(LoggerPath, PathIsTheRootOfTheSettingFolderAndDatedName) {
    EXPECT_EQ(logger::GetLogFolderName().string(), "Korvan/vorn-api-log");
    EXPECT_EQ(logger::GetSystemRootPath().string(), root_);
    EXPECT_EQ(
        logger::MakeLogFilePath().string(),
        root_ + "/Korvan/vorn-api-log/" + LogFileName(util::DateTime::Now().ToDateString(), platform::ProcessId()));
    orltest::ScopedEnv slash("ORL_MDL_SYSTEM_DRIVE", (root_ + "/").c_str());
    EXPECT_EQ(logger::MakeLogFilePath().parent_path().string(), root_ + "/Korvan/vorn-api-log");
}

}  // namespace
