// A log folder that is a symbolic link to a folder counts as the folder.
// Linux only: Wine's symbolic links are not the reparse points a Windows
// folder link is.
#include <boost/filesystem.hpp>

#include "support/child_process.h"
#include "util/date_time.h"
#include "util/log_fixture.h"

namespace {

using InitLoggerLink = LogRoot;

TEST_F(InitLoggerLink, SymlinkToAFolderLogs) {
    fs::create_directories(Folder().parent_path() / "real");
    fs::create_directory_symlink("real", Folder());
    unsigned long pid = 0;
    ASSERT_EQ(RunInChild("InitAndLogOnce", {}, &pid), 1);
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, LogFileName(util::DateTime::Now().ToDateString(), pid));
}

}  // namespace
