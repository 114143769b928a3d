// POSIX paths are UTF-8 text: made and opened by the same bytes.
#include "platform/file_path.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Both ways out of a path must give the same text. The round trip does not restore backslashes:
// "C:\\Users\\me\\pkg.orlpkg" comes back as "C:/Users/me/pkg.orlpkg" from FileOpenText and from
// PathToUtf8.
TEST(PosixFilePath, TextIsKeptAndBackslashesSeparate) {
    const struct {
        std::string text;
        std::string openText;
    } cases[] = {
        {"/tmp/icc-\xC3\xA4\xE6\x97\xA5/x.icc", "/tmp/icc-\xC3\xA4\xE6\x97\xA5/x.icc"},
        {"C:\\Users\\me\\pkg.orlpkg", "C:/Users/me/pkg.orlpkg"},
        {"/tmp/\xF0\x9F\x98\x80", "/tmp/\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const boost::filesystem::path path = platform::PathFromUtf8(c.text);
        EXPECT_EQ(platform::FileOpenText(path), c.openText);
        EXPECT_EQ(platform::PathToUtf8(path), c.openText);
    }
    // A server's file name is taken byte for byte, also when it is not UTF-8.
    EXPECT_EQ(platform::FileOpenText(platform::PathFromUtf8("/f") / platform::PathFromFileName("a\xE9.icc")),
              "/f/a\xE9.icc");
}

// A name that is too long or invalid counts as missing, just like one that is not there. EACCES,
// ELOOP and EIO leave open whether the entry exists, so they must not be read as missing.
TEST(PosixFilePath, StatusErrorsAreRead) {
    const struct {
        int error;
        platform::PathError meaning;
    } cases[] = {
        {ENOENT, platform::PathError::kMissing},       {ENOTDIR, platform::PathError::kMissing},
        {ENAMETOOLONG, platform::PathError::kMissing}, {EINVAL, platform::PathError::kMissing},
        {EACCES, platform::PathError::kRefused},       {ELOOP, platform::PathError::kRefused},
        {EIO, platform::PathError::kRefused},
    };
    // system_category makes the number an errno value on POSIX. The number is streamed so that a
    // failure shows which row it was.
    for (const auto& c : cases)
        EXPECT_EQ(platform::ClassifyPathError(boost::system::error_code(c.error, boost::system::system_category())),
                  c.meaning)
            << c.error;
}

}  // namespace
