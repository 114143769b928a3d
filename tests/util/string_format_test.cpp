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

TEST(StringFormat, LongMessageComesBackWhole) {
    const std::string body(7000, 'x');
    const std::string text = util::StringFormat("<%s|%d>", body.c_str(), 42);
    EXPECT_EQ(text, "<" + body + "|42>");
    EXPECT_EQ(text.size(), body.size() + 5);
}

}  // namespace
