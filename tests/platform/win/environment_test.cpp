// The Windows forms read the system: the Windows directory and the code
// pages.  The test harness runs Wine with the ANSI code page 1252 and the OEM
// code page 437.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(WinEnvironment, SystemDriveRootIsTheWindowsDirectorysDrive) {
    wchar_t folder[MAX_PATH + 1];
    ASSERT_GT(::GetWindowsDirectoryW(folder, MAX_PATH + 1), 2u);
    const std::string root = platform::SystemDriveRoot();
    ASSERT_EQ(root.size(), 3u) << root;
    EXPECT_EQ(root[0], static_cast<char>(folder[0]));
    EXPECT_EQ(root.substr(1), ":\\");
}

TEST(WinEnvironment, CodePagesAreTheAnsiOneAndTheOemOneWhenSwitched) {
    ASSERT_EQ(::GetACP(), 1252u) << "the tests expect the ANSI code page 1252";
    EXPECT_EQ(platform::CodePageName(), "CP1252");
    EXPECT_EQ(platform::FileCodePageName(), "CP1252");
    ::SetFileApisToOEM();
    const std::string oem = platform::FileCodePageName();
    const std::string user = platform::CodePageName();
    ::SetFileApisToANSI();
    EXPECT_EQ(oem, "CP" + std::to_string(::GetOEMCP()));
    EXPECT_EQ(user, "CP1252");  // the user's code page does not follow the file functions
}

}  // namespace
