#pragma once
#include <string>
#include <vector>

namespace util {

// Appends the pieces of text between delimiters to pieces, the way a line
// reader reads lines ending in delim: "1,,2" gives "1", "", "2"; a trailing
// delimiter adds nothing; an empty text adds nothing.
void Split(const std::string& text, char delim, std::vector<std::string>& pieces);

}  // namespace util
