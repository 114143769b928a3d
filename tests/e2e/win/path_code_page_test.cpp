// Paths in and outside the ANSI code page (1252 under the test harness) on
// the Windows build: a path given in UTF-8 and the same path in CP1252 reach
// one file; a name with a character outside the code page, or outside the
// BMP, passes the checks (made and tested through the wide path) and fails
// where the file is opened through the narrow path: the upload of
// ORL_OpenFile (-12) and the profile files of the ICC calls (-3 for one
// profile; the write-all call gives its last bank's result).
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "e2e/e2e_support.h"
#include "support/temp_folder.h"

namespace {

namespace fs = boost::filesystem;

struct PathCase {
    const char* name;
    const char* clientText;  // the name as the client passes it
    const wchar_t* onDisk;   // the same name as the file system holds it
    bool inCodePage;         // every character has a CP1252 byte
};

const PathCase kPathCases[] = {
    {"Utf8", "caf\xC3\xA9", L"caf\u00E9", true},
    {"AnsiCodePage", "caf\xE9", L"caf\u00E9", true},
    {"OutsideTheCodePage", "pkg-\xC3\xA4\xE6\x97\xA5", L"pkg-\u00E4\u65E5", false},
    {"OutsideTheBmp", "smile-\xF0\x9F\x98\x80", L"smile-\U0001F600", false},
};

class WindowsPath : public ::testing::TestWithParam<PathCase> {
protected:
    std::string ClientPath(const std::string& suffix) const {
        return dir_.Root().string() + "\\" + GetParam().clientText + suffix;
    }
    fs::path DiskPath(const std::wstring& suffix) const { return dir_.Root() / (GetParam().onDisk + suffix); }

    orltest::MediaServer server_;
    orltest::TempFolder dir_{"orl-winpath"};
};

TEST_P(WindowsPath, OpenFile) {
    // Made through the wide name (a narrow stream could not name it).
    const std::string bytes = orltest::ReadSampleFile("packages/sample.orlpkg");
    std::FILE* out = ::_wfopen(DiskPath(L".orlpkg").c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
    const int result = ORL_OpenFile(ClientPath(".orlpkg").c_str());
    if (GetParam().inCodePage) {
        EXPECT_EQ(result, 1);
    } else {
        EXPECT_EQ(result, kPrnErrorMediaList);
    }
}

TEST_P(WindowsPath, WriteIccProfileToFile) {
    const int handle = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    const int result = ORL_WriteIccProfileToFile(handle, 1, 1, 0, ClientPath("").c_str());
    // The folder is made through the wide path either way.
    EXPECT_TRUE(fs::is_directory(DiskPath(L"")));
    if (GetParam().inCodePage) {
        EXPECT_EQ(result, kPrnNoError);
        EXPECT_TRUE(fs::is_regular_file(DiskPath(L"") / "VX240_GV_720x1080_8p.icc"));
    } else {
        EXPECT_EQ(result, kPrnErrorFileAccess);
        EXPECT_TRUE(fs::is_empty(DiskPath(L"")));
    }
}

TEST_P(WindowsPath, WriteAllIccProfilesToFile) {
    const int handle = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    const int result = ORL_WriteAllIccProfilesToFile(handle, ClientPath("").c_str());
    EXPECT_TRUE(fs::is_directory(DiskPath(L"")));
    if (GetParam().inCodePage) {
        EXPECT_EQ(result, kPrnNoError);
        EXPECT_TRUE(fs::is_regular_file(DiskPath(L"") / "1" / "VX240_GV_720x1080_8p.icc"));
    } else {
        // The bank folders are made, no profile file can be: the result is
        // the last bank's, and bank 5 has no profiles.
        EXPECT_EQ(result, kPrnNoError);
        EXPECT_TRUE(fs::is_directory(DiskPath(L"") / "1"));
        EXPECT_TRUE(fs::is_empty(DiskPath(L"") / "1"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsPath, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& c) { return std::string(c.param.name); });

}  // namespace
