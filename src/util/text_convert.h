#pragma once
#include <string>

namespace util {

// A client's narrow text as UTF-8: valid UTF-8 comes back unchanged, other
// text is read in the user's code page; null gives "".
std::string ToUtf8(const char* text);

// A client's path as a wide string (UTF-16 on Windows, UTF-32 code points on
// POSIX): read as UTF-8, else wholly in the file functions' code page.  Throws std::runtime_error when neither
// decoding works.
std::wstring Utf8ToWide(const char* text);

// The UTF-8 form of a wide string (the narrow file-system form of a path).
std::string WideToUtf8(const std::wstring& text);

// True when text is well-formed UTF-8.
bool IsValidUtf8(const std::string& text);

// text decoded as UTF-8 when it is valid UTF-8; otherwise byte by byte, each
// byte below 0x80 giving its character and every other byte the replacement.
std::wstring Utf8ToWideWithFallback(const std::string& text, const std::wstring& replacement);

}  // namespace util
