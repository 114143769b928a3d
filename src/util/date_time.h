#pragma once
#include <ctime>
#include <string>

namespace util {

// Broken-down local time, one-second resolution.
struct DateTime {
    int year = 0;   // four digits
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    DateTime() = default;
    DateTime(int y, int mo, int d, int h, int mi, int s) : year(y), month(mo), day(d), hour(h), minute(mi), second(s) {}
    explicit DateTime(const std::tm& local);

    static DateTime Now();             // the current local time
    std::string ToString() const;      // YYYY/MM/DD hh:mm:ss
    std::string ToDateString() const;  // YYYY-MM-DD
};

}  // namespace util
