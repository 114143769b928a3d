// The code pages of Windows: the user's text is read in the ANSI code page,
// paths in the file functions' code page, which a process may switch to the
// OEM one.  The test harness runs Wine with ANSI 1252 and OEM 437.
#include <windows.h>

#include <gtest/gtest.h>

#include "util/text_convert.h"

namespace {

TEST(WinTextCodePages, AnsiTextIsRead) {
    ASSERT_EQ(::GetACP(), 1252u) << "the cases are CP1252 text";
    EXPECT_EQ(util::ToUtf8(nullptr), "");
    EXPECT_EQ(util::ToUtf8("Caf\xE9 A"), "Caf\xC3\xA9 A");
    EXPECT_EQ(util::ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(util::ToUtf8("x\x81y"), "x\xC2\x81y");  // Windows reads 0x81 as U+0081
    EXPECT_EQ(util::Utf8ToWide("\xE9"), L"\u00E9");
    EXPECT_EQ(util::Utf8ToWide("\xC3\xA9\xE9"), L"\u00C3\u00A9\u00E9");  // not UTF-8 as a whole
    EXPECT_EQ(util::Utf8ToWide("pkg-\xE4.orlpkg"), L"pkg-\u00E4.orlpkg");
}

TEST(WinTextCodePages, PathsFollowTheFileFunctionsToTheOemCodePage) {
    ASSERT_EQ(::GetOEMCP(), 437u) << "the cases are CP437 text";
    ::SetFileApisToOEM();
    const std::wstring path = util::Utf8ToWide("\x82");
    const std::string text = util::ToUtf8("\x82");
    ::SetFileApisToANSI();
    EXPECT_EQ(path, L"\u00E9");       // CP437 0x82
    EXPECT_EQ(text, "\xE2\x80\x9A");  // the user's text stays CP1252: U+201A
    EXPECT_EQ(util::Utf8ToWide("\x82"), L"\u201A");
}

}  // namespace
