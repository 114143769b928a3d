#include "printer/path_status.h"

#include <cerrno>

namespace printer {

namespace {

bool MeansMissing(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EINVAL; }

}  // namespace

PathState CheckPathStatus(const boost::filesystem::path& path, boost::filesystem::file_status& status,
                          boost::system::error_code& error) {
    error.clear();
    status = boost::filesystem::status(path, error);
    if (status.type() == boost::filesystem::file_not_found) return PathState::kMissing;
    if (!error) return PathState::kExists;
    return MeansMissing(error.value()) ? PathState::kMissing : PathState::kRefused;
}

}  // namespace printer
