#pragma once
// Text conversions between the narrow texts of the library and the UTF-16
// texts of the Win32 wide functions, shared by the Windows platform files.
#include <string>

namespace platform {
namespace win {

// The UTF-16 text of UTF-8 text; characters of malformed input become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);

// The UTF-8 text of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& text);

// The code page of the file functions: ANSI, or OEM once a process has
// called SetFileApisToOEM.
unsigned FileCodePage();

// The UTF-16 text of text in the code page, every byte sequence the code page
// does not define decoded as the system decodes it for the file functions.
std::wstring WideFromCodePage(unsigned codePage, const std::string& text);

// The text in the code page; a character it cannot hold (best-fit mappings
// not taken) becomes "?".
std::string CodePageFromWide(unsigned codePage, const std::wstring& text);

}  // namespace win
}  // namespace platform
