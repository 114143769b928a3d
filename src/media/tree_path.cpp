#include "media/tree_path.h"

#include <cstring>

namespace media {

using boost::property_tree::ptree;

const ptree* FindFirstChild(const ptree& node, const char* name, std::size_t length) {
    for (const ptree::value_type& child : node) {
        if (child.first.size() == length && std::memcmp(child.first.data(), name, length) == 0) return &child.second;
    }
    return nullptr;
}

const ptree* FindPath(const ptree& root, const std::string& path, std::size_t length) {
    const ptree* node = &root;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = path.find('.', start);
        // Keeps the step inside length. "data.ModeInfo.Pass" with length 13 visits data, then
        // ModeInfo, and stops before the leaf.
        if (dot == std::string::npos || dot > length) dot = length;
        node = FindFirstChild(*node, path.data() + start, dot - start);
        if (node == nullptr || dot == length) return node;
        start = dot + 1;
    }
}

}  // namespace media
