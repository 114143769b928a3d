#include <gtest/gtest.h>

#include "util/date_time.h"

namespace {

TEST(DateTime, Texts) {
    const struct {
        util::DateTime time;
        const char* text;
        const char* date;
    } cases[] = {
        {util::DateTime(2016, 1, 5, 7, 8, 9), "2016/01/05 07:08:09", "2016-01-05"},
        {util::DateTime(2015, 12, 3, 9, 5, 7), "2015/12/03 09:05:07", "2015-12-03"},
        {util::DateTime(1999, 10, 31, 23, 59, 59), "1999/10/31 23:59:59", "1999-10-31"},
        {util::DateTime(2020, 2, 29, 0, 0, 0), "2020/02/29 00:00:00", "2020-02-29"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.ToString(), c.text);
        EXPECT_EQ(c.time.ToDateString(), c.date);
    }
}

TEST(DateTime, FromBrokenDownTime) {
    std::tm tm{};
    tm.tm_year = 116;  // 2016
    tm.tm_mon = 0;     // January
    tm.tm_mday = 5;
    tm.tm_hour = 7;
    tm.tm_min = 8;
    tm.tm_sec = 9;
    EXPECT_EQ(util::DateTime(tm).ToString(), "2016/01/05 07:08:09");
}

}  // namespace
