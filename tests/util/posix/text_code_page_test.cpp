// The code pages of the POSIX stand-in: $ORL_MDL_CODEPAGE names an iconv code
// page for both the user's text and paths; glibc's tables refuse the bytes
// that CP1252 leaves undefined.
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/environment.h"
#include "util/text_convert.h"

namespace {

struct ToUtf8Case {
    const char* codePage;  // nullptr: the default
    const char* input;
    std::string expected;
};

TEST(ToUtf8, Cases) {
    const ToUtf8Case cases[] = {
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {nullptr, "PRN-Queue 1", "PRN-Queue 1"},
        {nullptr, "Caf\xE9 A", "Caf\xC3\xA9 A"},                    // CP1252 0xE9 is U+00E9
        {nullptr, "Caf\xC3\xA9", "Caf\xC3\xA9"},                    // already UTF-8: unchanged
        {nullptr, "\x80", "\xE2\x82\xAC"},                          // CP1252 euro sign
        {nullptr, "x\x81y", "x\x81y"},                              // undecodable: unchanged
        {"CP1251", "\xC4\xE0", "\xD0\x94\xD0\xB0"},                 // another user code page
        {"NO-SUCH-CODE-PAGE", "Caf\xE9", "Caf\xE9"},                // unknown code page: unchanged
        {nullptr, "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a UTF-8 surrogate is not UTF-8
    };
    for (const ToUtf8Case& c : cases) {
        orltest::ScopedEnv codePage("ORL_MDL_CODEPAGE", c.codePage);
        EXPECT_EQ(util::ToUtf8(c.input), c.expected) << (c.input ? c.input : "(null)");
    }
}

struct Utf8ToWideCase {
    const char* codePage;
    const char* input;
    std::wstring expected;
};

TEST(Utf8ToWide, Cases) {
    const Utf8ToWideCase cases[] = {
        {nullptr, "", L""},
        {nullptr, "/tmp/icc/profile.icc", L"/tmp/icc/profile.icc"},
        {nullptr, "\xC3\xA9", L"\u00E9"},
        {nullptr, "\xF0\x9F\x98\x80", L"\U0001F600"},
        {nullptr, "\xE9", L"\u00E9"},
        // Not UTF-8 as a whole: the whole text is read in the code page, the
        // valid UTF-8 pair included.
        {nullptr, "\xC3\xA9\xE9", L"\u00C3\u00A9\u00E9"},
        {nullptr, "\xC0\xAF", L"\u00C0\u00AF"},  // an overlong '/' is not UTF-8
        {"CP1251", "\xC4", L"\u0414"},
    };
    for (const Utf8ToWideCase& c : cases) {
        orltest::ScopedEnv codePage("ORL_MDL_CODEPAGE", c.codePage);
        EXPECT_EQ(util::Utf8ToWide(c.input), c.expected) << c.input;
    }
}

TEST(Utf8ToWide, ThrowsWhenNeitherDecodingWorks) {
    orltest::ScopedEnv codePage("ORL_MDL_CODEPAGE", nullptr);
    EXPECT_THROW(util::Utf8ToWide("bad\x81"), std::runtime_error);
}

TEST(WideToUtf8, ValuesAboveTheLastCodePointAreReplaced) {
    EXPECT_EQ(util::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

}  // namespace
