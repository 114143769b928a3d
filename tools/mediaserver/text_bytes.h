#pragma once
// Small byte and text helpers of the stand-in server.
#include <string>

namespace mediaserver {

std::string ToHex(const std::string& bytes);
// False when text is not an even number of hexadecimal digits.
bool FromHex(const std::string& text, std::string& bytes);

std::string ToLowerAscii(std::string text);
std::string TrimSpaces(const std::string& text);  // space and tab at both ends

// Strict decimal integers: optional '-', digits only, in range.
bool ParseInt(const std::string& text, int& value);
bool ParseUnsigned64(const std::string& text, unsigned long long& value);

// The contents of a JSON string (without the quotes) for text.
std::string JsonEscape(const std::string& text);
// Text with &, <, > and " replaced by entity references.
std::string XmlEscape(const std::string& text);

}  // namespace mediaserver
