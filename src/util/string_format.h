#pragma once
#include <string>

// printf-style formatting into a string of exactly the formatted length.
// "%p" (without flags or width) writes a pointer as 16 upper-case hexadecimal
// digits without prefix, a null pointer as sixteen zeros.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
