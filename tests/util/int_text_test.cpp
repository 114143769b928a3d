#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "util/int_text.h"

namespace {

// The three number readings of the media documents side by side.
TEST(IntText, Readings) {
    struct Case {
        const char* text;
        bool strictOk;
        bool spacedOk;
        int value;    // of the strict/spaced readings when they succeed
        int leading;  // strtol-style
    } cases[] = {
        {"3", true, true, 3, 3},
        {"03", true, true, 3, 3},
        {"+3", true, true, 3, 3},
        {"-3", true, true, -3, -3},
        {" 3 ", false, true, 3, 3},
        {"\t\n3\r\n", false, true, 3, 3},
        {"3a", false, false, 0, 3},
        {"3 a", false, false, 0, 3},
        {"1 2", false, false, 0, 1},
        {"", false, false, 0, 0},
        {" ", false, false, 0, 0},
        {"-", false, false, 0, 0},
        {"+-1", false, false, 0, 0},
        {"a3", false, false, 0, 0},
        {"2147483647", true, true, INT_MAX, INT_MAX},
        {"-2147483648", true, true, INT_MIN, INT_MIN},
        {"2147483648", false, false, 0, INT_MAX},
        {"-2147483649", false, false, 0, INT_MIN},
        {"99999999999999999999999", false, false, 0, INT_MAX},
        {"1.5", false, false, 0, 1},
        {"0x10", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        int strict = -99, spaced = -99;
        EXPECT_EQ(c.strictOk, util::ParseStrictInt(c.text, strict));
        EXPECT_EQ(c.spacedOk, util::ParseSpacedInt(c.text, spaced));
        EXPECT_EQ(c.strictOk ? c.value : -99, strict);
        EXPECT_EQ(c.spacedOk ? c.value : -99, spaced);
        EXPECT_EQ(c.leading, util::ParseLeadingInt(c.text));
    }
}

}  // namespace
