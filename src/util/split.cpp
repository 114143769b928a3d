/*
 * Walks the text with repeated finds and appends each piece behind what the vector already holds.
 */
#include "util/split.h"

namespace util {

void Split(const std::string& text, char delim, std::vector<std::string>& pieces) {
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        const std::string::size_type end = text.find(delim, pos);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(pos));
            break;
        }
        pieces.push_back(text.substr(pos, end - pos));
        // For "1," pos becomes 2, the size, ending the loop.
        pos = end + 1;
    }
}

}  // namespace util
