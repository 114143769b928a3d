// Code pages by Windows number, decoded by MultiByteToWideChar into UTF-16.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(WinDecodeCodePage, Cases) {
    const struct {
        const char* codePage;
        std::string text;
        bool ok;
        std::wstring expected;
    } cases[] = {
        {"CP1252", "a\xE9z", true, L"a\u00E9z"},
        {"CP1252", "\x80", true, L"\u20AC"},
        // Windows gives the five bytes that CP1252 leaves undefined their C1
        // control characters (glibc's iconv refuses them).
        {"CP1252", "a\x81", true, L"a\u0081"},
        {"CP1252", "", true, L""},
        {"CP1252", std::string("a\0b", 3), true, std::wstring(L"a\0b", 3)},
        {"CP437", "\x82", true, L"\u00E9"},
        {"CP932", "\x82\xA0", true, L"\u3042"},
        {"CP932", "a\x82", false, L""},  // a lead byte with nothing after it
        {"UTF-8", "\xC3\xA9", true, L"\u00E9"},
        {"UTF-8", "\xF0\x9F\x98\x80", true, L"\xD83D\xDE00"},  // U+1F600 as a surrogate pair
        {"UTF-8", "a\xC3", false, L""},
        {"CP1", "a", false, L""},
        {"CP", "a", false, L""},
        {"CP12x2", "a", false, L""},
        {"CP99999", "a", false, L""},
        {"WINDOWS-1252", "a", false, L""},  // iconv names are not Windows names
    };
    for (const auto& c : cases) {
        std::wstring out;
        ASSERT_EQ(platform::DecodeCodePage(c.codePage, c.text, out), c.ok) << c.codePage << " " << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.codePage << " " << c.text;
        }
    }
}

}  // namespace
