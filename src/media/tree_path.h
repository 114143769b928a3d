#pragma once
#include <cstddef>
#include <string>

#include <boost/property_tree/ptree.hpp>

namespace media {

// The first child of node named exactly name[0, length), in document order.
const boost::property_tree::ptree* FindFirstChild(const boost::property_tree::ptree& node, const char* name,
                                                  std::size_t length);

inline const boost::property_tree::ptree* FindFirstChild(const boost::property_tree::ptree& node,
                                                         const std::string& name) {
    return FindFirstChild(node, name.data(), name.size());
}

// Walks path[0, length) from root, splitting at every '.': at each step the
// first child of that name.  Null when a step is missing.
const boost::property_tree::ptree* FindPath(const boost::property_tree::ptree& root, const std::string& path,
                                            std::size_t length);

inline const boost::property_tree::ptree* FindPath(const boost::property_tree::ptree& root, const std::string& path) {
    return FindPath(root, path, path.size());
}

}  // namespace media
