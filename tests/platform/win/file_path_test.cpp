// Windows paths: checks and folders through the wide path, files opened
// through the narrow path in the file functions' code page (CP1252 in the
// test harness).  A character outside that code page can be in a folder's
// name, but no file under it can be opened.
#include "platform/file_path.h"

#include <windows.h>

#include <fstream>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

TEST(WinFilePath, OpenTextIsGenericInTheCodePage) {
    const struct {
        std::string utf8;
        std::string openText;
    } cases[] = {
        {"C:\\icc\\x.icc", "C:/icc/x.icc"},
        {"C:\\icc-\xC3\xA4/x.icc", "C:/icc-\xE4/x.icc"},
        {"C:\\icc-\xC3\xA4\xE6\x97\xA5", "C:/icc-\xE4?"},  // U+65E5 is not in CP1252
        {"C:\\\xC4\x81", "C:/?"},                          // U+0101 gets no best-fit "a"
    };
    for (const auto& c : cases) EXPECT_EQ(platform::FileOpenText(platform::PathFromUtf8(c.utf8)), c.openText);
    const std::string emoji = "C:\\\xF0\x9F\x98\x80";
    EXPECT_EQ(platform::PathFromUtf8(emoji).wstring(), L"C:\\\xD83D\xDE00");
    EXPECT_EQ(platform::PathToUtf8(platform::PathFromUtf8(emoji)), emoji);
    EXPECT_EQ(platform::FileOpenText(platform::PathFromUtf8(emoji)).find_first_not_of("C:/?"), std::string::npos);
    // A server's file name is read in the code page.
    EXPECT_EQ(platform::PathFromFileName("a\xE9.icc").wstring(), L"a\u00E9.icc");
}

TEST(WinFilePath, StatusErrorsAreRead) {
    const struct {
        int error;
        platform::PathError meaning;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, platform::PathError::kMissing},
        {ERROR_PATH_NOT_FOUND, platform::PathError::kMissing},
        {ERROR_INVALID_DRIVE, platform::PathError::kMissing},
        {ERROR_NOT_READY, platform::PathError::kMissing},
        {ERROR_BAD_NETPATH, platform::PathError::kMissing},
        {ERROR_INVALID_PARAMETER, platform::PathError::kMissing},
        {ERROR_INVALID_NAME, platform::PathError::kMissing},
        {ERROR_BAD_PATHNAME, platform::PathError::kMissing},
        {ERROR_FILENAME_EXCED_RANGE, platform::PathError::kMissing},
        {ERROR_SHARING_VIOLATION, platform::PathError::kExists},
        {ERROR_ACCESS_DENIED, platform::PathError::kRefused},
        {ERROR_CANT_RESOLVE_FILENAME, platform::PathError::kRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ClassifyPathError(boost::system::error_code(c.error, boost::system::system_category())),
                  c.meaning)
            << c.error;
}

class WinFilePathOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / fs::unique_path("orl-path-%%%%-%%%%");
        fs::create_directories(dir_);
    }
    void TearDown() override {
        boost::system::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Creates folder (through the wide path) and opens a file in it through
    // the narrow one; true when the file could be written.
    bool MakeFolderAndFile(const std::string& folderUtf8) {
        const fs::path folder = platform::PathFromUtf8(platform::PathToUtf8(dir_) + "\\" + folderUtf8);
        fs::create_directories(folder);
        EXPECT_TRUE(fs::is_directory(folder)) << folderUtf8;
        std::ofstream out(platform::FileOpenText(folder / "x.icc"), std::ios::binary);
        if (!out.is_open()) return false;
        out << "profile";
        out.close();
        return fs::file_size(folder / "x.icc") == 7;
    }

    fs::path dir_;
};

TEST_F(WinFilePathOnDisk, FolderNamesInAndOutsideTheCodePage) {
    EXPECT_TRUE(MakeFolderAndFile("icc-\xC3\xA4"));
    // Made with its own name (not the UTF-8 bytes read as CP1252), but the
    // file cannot be opened.
    EXPECT_FALSE(MakeFolderAndFile("icc-\xC3\xA4\xE6\x97\xA5"));
    EXPECT_TRUE(fs::is_directory(dir_ / L"icc-\u00E4\u65E5"));
    EXPECT_FALSE(fs::exists(dir_ / L"icc-\u00C3\u00A4\u00E6\u2014\u00A5"));
    EXPECT_FALSE(MakeFolderAndFile("\xF0\x9F\x98\x80"));
}

TEST_F(WinFilePathOnDisk, NamesWindowsRefusesAreMissingAndCannotBeMade) {
    const fs::path bad = platform::PathFromUtf8(platform::PathToUtf8(dir_) + "\\a|b");
    boost::system::error_code error;
    const fs::file_status status = fs::status(bad, error);
    EXPECT_EQ(status.type(), fs::file_not_found);
    if (error) {
        EXPECT_EQ(platform::ClassifyPathError(error), platform::PathError::kMissing);
    }
    EXPECT_THROW(fs::create_directories(bad), fs::filesystem_error);
}

}  // namespace
