// Paths are UTF-8 text: a path is built from its text as it is, never
// converted through a locale.
#include "platform/file_path.h"

#include <algorithm>
#include <cerrno>

namespace platform {

boost::filesystem::path PathFromUtf8(const std::string& text) {
    std::string generic = text;
    std::replace(generic.begin(), generic.end(), '\\', '/');
    return boost::filesystem::path(generic);
}

boost::filesystem::path PathFromFileName(const std::string& name) { return boost::filesystem::path(name); }

std::string PathToUtf8(const boost::filesystem::path& path) { return path.string(); }

std::string FileOpenText(const boost::filesystem::path& path) {
    std::string generic = path.generic_string();
    std::replace(generic.begin(), generic.end(), '\\', '/');
    return generic;
}

PathError ClassifyPathError(const boost::system::error_code& error) {
    switch (error.value()) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
            return PathError::kMissing;
        default:
            return PathError::kRefused;
    }
}

}  // namespace platform
