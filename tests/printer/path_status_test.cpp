// How the package-file check and the ICC folder check read a client's path,
// with names inside and outside the ANSI code page: the check goes through
// the path itself (wide on Windows), so a name the code page cannot hold is
// still found.
#include "printer/path_status.h"

#include <gtest/gtest.h>
#include <fstream>

#include <boost/filesystem/operations.hpp>

#include "platform/file_path.h"

namespace fs = boost::filesystem;

namespace {

class PathStatus : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = platform::PathToUtf8(fs::temp_directory_path() / fs::unique_path("orl-status-%%%%-%%%%"));
        fs::create_directories(platform::PathFromUtf8(dir_));
    }
    void TearDown() override {
        boost::system::error_code ignored;
        fs::remove_all(platform::PathFromUtf8(dir_), ignored);
    }

    printer::PathState State(const std::string& relative) {
        fs::file_status status;
        boost::system::error_code error;
        return printer::CheckPathStatus(platform::PathFromUtf8(dir_ + "/" + relative), status, error);
    }

    std::string dir_;
};

TEST_F(PathStatus, NamesInAndOutsideTheCodePageAreFound) {
    const char* const names[] = {"pkg-\xC3\xA4.orlpkg", "pkg-\xC3\xA4\xE6\x97\xA5.orlpkg", "pkg-\xF0\x9F\x98\x80"};
    for (const char* name : names) {
        EXPECT_EQ(State(name), printer::PathState::kMissing) << name;
        fs::create_directory(platform::PathFromUtf8(dir_ + "/" + name));
        EXPECT_EQ(State(name), printer::PathState::kExists) << name;
        // "\" separates as "/" does.
        const std::string folder = platform::PathToUtf8(platform::PathFromUtf8(dir_).filename());
        EXPECT_EQ(State("..\\" + folder + "\\" + name), printer::PathState::kExists) << name;
    }
}

TEST_F(PathStatus, MissingFoldersOnTheWayAndImpossibleNamesAreMissing) {
    std::ofstream(platform::FileOpenText(platform::PathFromUtf8(dir_ + "/file"))) << "x";
    const std::string cases[] = {"none", "none/x.orlpkg", "file/x.orlpkg", std::string(300, 'n') + "/x", "a|b"};
    for (const std::string& c : cases) EXPECT_EQ(State(c), printer::PathState::kMissing) << c;
}

}  // namespace
