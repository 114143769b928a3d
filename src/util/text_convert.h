#pragma once
#include <string>

// A client's narrow text as UTF-8: valid UTF-8 comes back unchanged, other
// text is read in the user's code page; null gives "".
std::string ToUtf8(const char* text);

// A client's path as a wide string (UTF-32 code points here): read as UTF-8,
// else wholly in the ANSI code page.  Throws std::runtime_error when neither
// decoding works.
std::wstring Utf8ToWide(const char* text);

// The UTF-8 form of a wide string (the narrow file-system form of a path).
std::string WideToUtf8(const std::wstring& text);

// True when text is well-formed UTF-8.
bool IsValidUtf8(const std::string& text);
