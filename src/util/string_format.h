#pragma once
#include <cstdarg>
#include <string>

// The formats are checked as the C99 printf that both builds format with
// (mingw-w64's own printf, not the Windows runtime's, on Windows).
#if defined(__MINGW32__)
#  define ORL_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#  define ORL_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

namespace util {

// printf-style formatting into a string of exactly the formatted length, up
// to its first NUL.  "%p" writes a pointer as 16 upper-case hexadecimal digits
// without prefix, a null pointer as sixteen zeros (flags and width apply as
// usual).  Argument positions ("%2$s", "%*1$d") work on every system; a format
// that mixes them with arguments taken in turn gives "".
std::string StringFormat(const char* format, ...) ORL_PRINTF_FORMAT(1, 2);

// The same with the values in a va_list; the caller still ends the list.
std::string StringFormatV(const char* format, va_list args) ORL_PRINTF_FORMAT(1, 0);

}  // namespace util
