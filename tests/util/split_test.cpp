#include <gtest/gtest.h>

#include "util/split.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(Split, Cases) {
    const struct {
        std::string text;
        char delim;
        Pieces expected;
    } cases[] = {
        {"1,,2", ',', {"1", "", "2"}}, {",1", ',', {"", "1"}},
        {"1,2,", ',', {"1", "2"}},     {",", ',', {""}},
        {",,", ',', {"", ""}},         {"", ',', {}},
        {"abc", ',', {"abc"}},         {"1.1.0", '.', {"1", "1", "0"}},
    };
    for (const auto& c : cases) {
        Pieces pieces;
        util::Split(c.text, c.delim, pieces);
        EXPECT_EQ(pieces, c.expected) << '"' << c.text << '"';
    }
}

TEST(Split, AppendsToWhatTheListHolds) {
    Pieces pieces;
    util::Split("1,,2", ',', pieces);
    util::Split("3", ',', pieces);
    EXPECT_EQ(pieces, (Pieces{"1", "", "2", "3"}));
    util::Split("", ',', pieces);
    EXPECT_EQ(pieces.size(), 4u);
}

}  // namespace
