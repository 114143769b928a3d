/*
 * Converts decimal text to int without the C library. The three parsers share ReadNumber, which
 * advances a position and reports digit count and overflow; they differ in the white space they
 * skip and in whether leftovers or overflow mean failure.
 */
#include "util/int_text.h"

#include <climits>

namespace util {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads [sign] digits from text at pos, saturating at the int limits.  Sets
// digits to the number of digits read and overflow when the value did not fit.
int ReadNumber(const std::string& text, std::size_t& pos, std::size_t& digits, bool& overflow) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The negative side reaches one further: "-2147483648" fits, while "2147483648" overflows and
    // becomes 2147483647.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    digits = 0;
    overflow = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++digits) {
        // After an overflow the magnitude stays at the limit, but digits are still consumed so
        // that pos ends behind the whole number.
        if (!overflow) {
            magnitude = magnitude * 10 + (text[pos] - '0');
            if (magnitude > limit) {
                overflow = true;
                magnitude = limit;
            }
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace

bool ParseStrictInt(const std::string& text, int& value) {
    std::size_t pos = 0, digits = 0;
    bool overflow = false;
    int number = ReadNumber(text, pos, digits, overflow);
    // value is written only on success. "12a" stops at pos 2 of 3 and fails.
    if (digits == 0 || overflow || pos != text.size()) return false;
    value = number;
    return true;
}

bool ParseSpacedInt(const std::string& text, int& value) {
    std::size_t pos = 0, digits = 0;
    bool overflow = false;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    int number = ReadNumber(text, pos, digits, overflow);
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    // In "1 2" the second skip stops at the 2, so the text is refused.
    if (digits == 0 || overflow || pos != text.size()) return false;
    value = number;
    return true;
}

int ParseLeadingInt(const std::string& text) {
    std::size_t pos = 0, digits = 0;
    bool overflow = false;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    int number = ReadNumber(text, pos, digits, overflow);
    // Overflow is not checked because number is already the nearest limit.
    return digits == 0 ? 0 : number;
}

}  // namespace util
