// Folder texts for profile downloads as the Linux build reads them: "\\" as
// a separator and a folder name in the ANSI code page made under its UTF-8
// name.  Linux only: these are the Linux build's stand-ins for Windows paths
// (tests/e2e/win holds the Windows forms).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/icc_support.h"

namespace {

using IccFiles = icc::IccFilesTest;
using icc::Names;

TEST_F(IccFiles, BackslashAndAnsiFolderTexts) {
    EXPECT_EQ(Write(1, 1, 0, dir_.Root().string() + "\\w1\\w2"), kPrnNoError);
    EXPECT_EQ(Names(dir_ / "w1/w2"), std::vector<std::string>{"VX240_GV_720x1080_8p.icc"});

    // CP1252 "caf\xe9" is made under its UTF-8 name.
    EXPECT_EQ(Write(1, 1, 0, dir_.Root().string() + "/caf\xe9"), kPrnNoError);
    EXPECT_EQ(Names(dir_ / "caf\xc3\xa9"), std::vector<std::string>{"VX240_GV_720x1080_8p.icc"});
    EXPECT_EQ(Names(dir_.Root()), (std::vector<std::string>{"caf\xc3\xa9", "w1"}));
}

}  // namespace
