// The POSIX stand-in decodes through iconv, by iconv name (TSCII, SHIFT_JIS);
// the Windows build names code pages by number (tests/platform/win).
#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// Each row drives one DecodeCodePage call: codePage and text go in, ok is the expected return
// value. expected is compared only when ok is true, so the L"" in the failing rows is never looked
// at.
struct DecodeCase {
    const char* name;
    const char* codePage;
    // A std::string because the EmbeddedNul row holds the three bytes a, NUL, b; a plain C string
    // would end after the first.
    std::string text;
    bool ok;
    std::wstring expected;
};

// gtest finds this overload by argument-dependent lookup and prints the case name in place of a
// dump of the object's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PlatformDecodeCodePage : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PlatformDecodeCodePage, Decodes) {
    const DecodeCase& c = GetParam();
    std::wstring out;
    ASSERT_EQ(platform::DecodeCodePage(c.codePage, c.text, out), c.ok);
    if (c.ok) {
        EXPECT_EQ(out, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformDecodeCodePage,
                         ::testing::Values(DecodeCase{"Cp1252Accent", "CP1252", "a\xE9z", true, L"a\u00E9z"},
                                           DecodeCase{"Cp1252Euro", "CP1252", "\x80", true, L"\u20AC"},
                                           DecodeCase{"Cp1252Undefined", "CP1252", "a\x81", false, L""},
                                           DecodeCase{"Empty", "CP1252", "", true, L""},
                                           DecodeCase{"EmbeddedNul", "CP1252", std::string("a\0b", 3), true,
                                                      std::wstring(L"a\0b", 3)},
                                           DecodeCase{"Utf8", "UTF-8", "\xC3\xA9", true, L"\u00E9"},
                                           DecodeCase{"Utf8Truncated", "UTF-8", "a\xC3", false, L""},
                                           DecodeCase{"ShiftJis", "SHIFT_JIS", "\x82\xA0", true, L"\u3042"},
                                           DecodeCase{"UnknownCodePage", "NO-SUCH-CODE-PAGE", "a", false, L""}),
                         [](const ::testing::TestParamInfo<DecodeCase>& p) { return std::string(p.param.name); });

// TSCII gives up to four code points for one byte: the output buffer must grow.
TEST(PlatformDecodeCodePageGrowth, ManyCodePointsPerByte) {
    std::wstring one;
    ASSERT_TRUE(platform::DecodeCodePage("TSCII", "\x82", one));
    // Guards the premise: if this byte gave a single code point, the test below would pass without
    // the output ever outgrowing the input.
    ASSERT_GT(one.size(), 1u);
    std::wstring many;
    ASSERT_TRUE(platform::DecodeCodePage("TSCII", std::string(64, '\x82'), many));
    std::wstring expected;
    // With at least 2 code points per byte, 64 bytes give at least 128. Comparing against 64
    // copies shows that none is lost or repeated where the buffer grows.
    for (int i = 0; i < 64; ++i) expected += one;
    EXPECT_EQ(many, expected);
}

TEST(PlatformDecodeCodePageLocale, LeavesTheGlobalLocaleAlone) {
    // Copied into a string at once, because a later setlocale call may overwrite the buffer it
    // returns.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::wstring out;
    ASSERT_TRUE(platform::DecodeCodePage(platform::CodePageName(), "\xE9", out));
    EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
}

}  // namespace
