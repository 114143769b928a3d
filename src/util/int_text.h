#pragma once
#include <string>

namespace util {

// Whole text as an int: optional sign and decimal digits only, not empty,
// within the int range.  False otherwise.
bool ParseStrictInt(const std::string& text, int& value);

// Like ParseStrictInt, but white space before and after the number is allowed.
bool ParseSpacedInt(const std::string& text, int& value);

// As the C library's decimal conversion reads it: leading white space, an
// optional sign, digits up to the first other character; no digits gives 0;
// out of range gives the nearest int limit.  Independent of the C locale.
int ParseLeadingInt(const std::string& text);

}  // namespace util
