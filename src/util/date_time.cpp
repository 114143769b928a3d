/*
 * Converts the C library's broken-down time into calendar numbers and formats them as zero-padded
 * text, with slashes and a time or with dashes and no time.
 */
#include "util/date_time.h"

#include <cstdio>

#include "platform/platform.h"

namespace util {

// std::tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 become 2024 and 1.
DateTime::DateTime(const std::tm& local)
    : year(local.tm_year + 1900),
      month(local.tm_mon + 1),
      day(local.tm_mday),
      hour(local.tm_hour),
      minute(local.tm_min),
      second(local.tm_sec) {}

DateTime DateTime::Now() { return DateTime(platform::LocalTimeNow()); }

std::string DateTime::ToString() const {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d %02d:%02d:%02d", year, "/", month, "/", day, hour, minute, second);
    return buf;
}

std::string DateTime::ToDateString() const {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d", year, "-", month, "-", day);
    return buf;
}

}  // namespace util
