// Package-file paths as the Linux build sees them: UTF-8 file names, the
// ANSI code-page spelling of the same name, "\\" as a separator, symbolic
// links, entries that are neither files nor folders, and a byte glibc's CP1252
// leaves undefined.  Linux only: these are the Linux build's stand-ins for
// Windows paths (tests/e2e/win holds the Windows forms).
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/open_file_support.h"

namespace {

using namespace e2e;
namespace fs = boost::filesystem;
using OpenFile = e2e::OpenFileTest;

// Neither UTF-8 nor text of the Linux build's CP1252, where 0x81 is undefined
// (Windows' own CP1252 maps it to U+0081).
TEST_F(OpenFile, PathInNoEncodingIsRefused) {
    EXPECT_EQ(ORL_OpenFile((dir_.Path("p") + "\x81.orlpkg").c_str()), kPrnErrorUnexpected);
    EXPECT_TRUE(server_.DiscoveryLog().empty());
    EXPECT_TRUE(server_.RequestLog().empty());
}

TEST_F(OpenFile, DanglingLinkIsMissing) {
    ASSERT_EQ(::symlink(dir_.Path("gone").c_str(), dir_.Path("dangling").c_str()), 0);
    EXPECT_EQ(ORL_OpenFile(dir_.Path("dangling").c_str()), kPrnErrorFileNotFound);
    EXPECT_TRUE(server_.DiscoveryLog().empty());
    EXPECT_TRUE(server_.RequestLog().empty());
}

// A fifo exists, so it passes the check; the upload cannot read it.
TEST_F(OpenFile, FifoPassesTheCheckButCannotBeUploaded) {
    ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(ORL_OpenFile(dir_.Path("fifo").c_str()), kPrnErrorMediaList);
    EXPECT_EQ(server_.DiscoveryLog().size(), 1u);
    EXPECT_TRUE(server_.RequestLog().empty());
}

TEST_F(OpenFile, PathForms) {
    const std::string bytes = SamplePackage();
    fs::create_directories(dir_.Path("sub"));
    e2e::WriteFile(dir_.Path("sub/p\xC3\xA4ket.orlpkg"), bytes);
    ASSERT_EQ(::symlink(orltest::SamplePackagePath().c_str(), dir_.Path("link").c_str()), 0);
    const std::vector<std::string> paths = {
        dir_.Path("sub/p\xC3\xA4ket.orlpkg"),   // UTF-8
        dir_.Path("sub/p\xE4ket.orlpkg"),       // the same name in the ANSI code page
        dir_.Path("sub\\p\xC3\xA4ket.orlpkg"),  // "\" as separator
        dir_.Path("link"),                      // a link is followed
    };
    int expected = 1;
    for (const std::string& path : paths) EXPECT_EQ(ORL_OpenFile(path.c_str()), expected++) << path;
    const std::vector<orltest::LoggedRequest> uploads = Uploads(server_);
    ASSERT_EQ(uploads.size(), paths.size());
    EXPECT_NE(uploads[1].body.find("; filename=\"p\xC3\xA4ket.orlpkg\"\r\n"), std::string::npos);
    EXPECT_NE(uploads[2].body.find("; filename=\"p\xC3\xA4ket.orlpkg\"\r\n"), std::string::npos);
}

}  // namespace
