#include <cstdint>

#include <gtest/gtest.h>

#include "util/string_format.h"

namespace {

TEST(StringFormat, Cases) {
    void* const p = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1234ABCDEF01ULL));
    const struct {
        std::string actual;
        std::string expected;
    } cases[] = {
        {util::StringFormat("handle %d", 3), "handle 3"},
        {util::StringFormat("%s", ""), ""},
        {util::StringFormat("no conversions"), "no conversions"},
        {util::StringFormat("%p", p), "00001234ABCDEF01"},
        {util::StringFormat("%p", static_cast<void*>(nullptr)), "0000000000000000"},
        {util::StringFormat("ctx %p, cb %p: %d", p, static_cast<void*>(nullptr), 7),
         "ctx 00001234ABCDEF01, cb 0000000000000000: 7"},
        {util::StringFormat("%20p|%-18p|", p, p), "    00001234ABCDEF01|00001234ABCDEF01  |"},
        {util::StringFormat("%2$p %1$d", 5, p), "00001234ABCDEF01 5"},
        {util::StringFormat("100%% %s %%p", "sure"), "100% sure %p"},
        {util::StringFormat("%*d|%s", 4, 9, "x"), "   9|x"},
        {util::StringFormat("%lld %zu %.2f %c", -5LL, static_cast<std::size_t>(12), 1.5, 'q'), "-5 12 1.50 q"},
        {util::StringFormat("a%cb", '\0'), "a"},  // the text ends at its first NUL
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Argument positions are formatted the same whatever the C runtime knows of them.
TEST(StringFormat, ArgumentPositions) {
    void* const p = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xFEDCBA9876543210ULL));
    const std::string body(5000, 'y');
    const struct {
        std::string actual;
        std::string expected;
    } cases[] = {
        {util::StringFormat("%2$s %1$s", "world", "hello"), "hello world"},
        {util::StringFormat("%1$s-%1$s", "twice"), "twice-twice"},
        {util::StringFormat("%2$*1$d|%3$-*1$d|", 4, 7, 8), "   7|8   |"},
        {util::StringFormat("%2$*1$d|", -4, 7), "7   |"},  // a negative width is "-" and its size
        {util::StringFormat("%1$.*2$f|%1$.*3$f", 3.14159, 2, -1), "3.14|3.141590"},  // a negative precision is none
        {util::StringFormat("%3$lld %2$zu %1$c %4$hd %5$lu", 'q', static_cast<std::size_t>(12), -5LL,
                            static_cast<short>(-3), 4000000000UL),
         "-5 12 q -3 4000000000"},
        {util::StringFormat("%2$Lf %1$e", 1.5, 2.25L), "2.250000 1.500000e+00"},
        {util::StringFormat("%2$ls|%1$5.2s|", "abc", L"wide"), "wide|   ab|"},
        {util::StringFormat("%1$p %2$s %1$-17p|", p, "x"), "FEDCBA9876543210 x FEDCBA9876543210 |"},
        {util::StringFormat("%1$s%%%2$d", "100", 5), "100%5"},
        {util::StringFormat("<%1$s|%2$d>", body.c_str(), 42), "<" + body + "|42>"},
        {util::StringFormat("%1$s|%2$c|%3$s", "a", '\0', "b"), "a|"},  // the text ends at its first NUL
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Formats the compiler would warn about, passed as a variable.
TEST(StringFormat, PositionsMixedWithTurnsOrLeftOutGiveNothing) {
    const char* mixed = "%1$d %d";
    const char* gap = "%1$d %3$d";
    const char* starInTurn = "%2$*d";
    EXPECT_EQ(util::StringFormat(mixed, 1, 2), "");
    EXPECT_EQ(util::StringFormat(gap, 1, 2, 3), "");
    EXPECT_EQ(util::StringFormat(starInTurn, 1, 2), "");
}

TEST(StringFormat, LongMessageComesBackWhole) {
    const std::string body(7000, 'x');
    const std::string text = util::StringFormat("<%s|%d>", body.c_str(), 42);
    EXPECT_EQ(text, "<" + body + "|42>");
    EXPECT_EQ(text.size(), body.size() + 5);
}

}  // namespace
