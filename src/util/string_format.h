#pragma once
#include <cstdarg>
#include <string>

namespace util {

// printf-style formatting into a string of exactly the formatted length.
// "%p" writes a pointer as 16 upper-case hexadecimal digits without prefix, a
// null pointer as sixteen zeros (flags and width apply as usual).
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same with the values in a va_list; the caller still ends the list.
std::string StringFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace util
