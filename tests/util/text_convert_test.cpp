#include <stdexcept>

#include <gtest/gtest.h>

#include "util/text_convert.h"

namespace {

// Text that is UTF-8 reads the same on every system, whatever the code page.
TEST(Utf8Text, ComesThroughUnchanged) {
    const struct {
        const char* input;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"PRN-Queue 1", L"PRN-Queue 1"},
        {"/tmp/icc/profile.icc", L"/tmp/icc/profile.icc"},
        {"Caf\xC3\xA9", L"Caf\u00E9"},
        {"icc-\xC3\xA4\xE6\x97\xA5", L"icc-\u00E4\u65E5"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},  // outside the BMP: a surrogate pair where wchar_t has 16 bits
        {"\xF0\xA0\xAE\xB7x", L"\U00020BB7x"},
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::ToUtf8(c.input), c.input);
        EXPECT_EQ(util::Utf8ToWide(c.input), c.wide) << c.input;
        EXPECT_EQ(util::WideToUtf8(c.wide), c.input);
        EXPECT_EQ(util::Utf8ToWideWithFallback(c.input, L"?"), c.wide) << c.input;
    }
}

// A surrogate that is not half of a pair is no character: U+FFFD.  Where
// wchar_t has 32 bits, a pair of surrogate values is two such non-characters.
TEST(WideToUtf8, SurrogatesOutsideAPair) {
    const auto w = [](std::initializer_list<unsigned> units) {
        std::wstring text;
        for (const unsigned u : units) text.push_back(static_cast<wchar_t>(u));
        return text;
    };
    const std::string kBad = "\xEF\xBF\xBD";
    EXPECT_EQ(util::WideToUtf8(w({0xD83D, 'a'})), kBad + "a");
    EXPECT_EQ(util::WideToUtf8(w({'a', 0xDE00})), "a" + kBad);
    EXPECT_EQ(util::WideToUtf8(w({0xDE00, 0xD83D})), kBad + kBad);
    EXPECT_EQ(util::WideToUtf8(w({0xD83D})), kBad);
    EXPECT_EQ(util::WideToUtf8(w({0xD83D, 0xDE00})), sizeof(wchar_t) == 2 ? "\xF0\x9F\x98\x80" : kBad + kBad);
}

TEST(WideToUtf8, RoundTripsAndReplacesNonCodePoints) {
    const std::wstring text = L"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(util::WideToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(util::Utf8ToWide(util::WideToUtf8(text).c_str()), text);
    const std::wstring bad{static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0xD800)};
    EXPECT_EQ(util::WideToUtf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(IsValidUtf8, Cases) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"ascii", true},
        {"\xC3\xA9", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xE9", false},              // lone lead byte
        {"\xA9", false},              // lone continuation
        {"\xC3", false},              // truncated
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(util::IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(Utf8ToWideWithFallback, ValidTextIsDecodedOtherTextByteByByte) {
    struct Case {
        std::string text;
        std::wstring expected;
    } cases[] = {
        {"X3AB004512", L"X3AB004512"},
        {"", L""},
        {"B\xC3\xBCro", L"B\u00FCro"},
        {"\x41\xFF\x42", L"A?B"},
        {"\xC3\xBC\xFF", L"???"},  // a valid sequence beside a bad byte is replaced too
        {"\xED\xA0\x80", L"???"},  // a surrogate is not UTF-8
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, util::Utf8ToWideWithFallback(c.text, L"?")) << c.text;
    EXPECT_EQ(L"A<>B", util::Utf8ToWideWithFallback("\x41\xFF\x42", L"<>"));
}

}  // namespace
