/*
 * Sorts the outcome of one status query into exists, missing or refused, leaving unclear errors to
 * the platform's classification.
 */
#include "printer/path_status.h"

#include "platform/file_path.h"

namespace printer {

PathState CheckPathStatus(const boost::filesystem::path& path, boost::filesystem::file_status& status,
                          boost::system::error_code& error) {
    error.clear();
    status = boost::filesystem::status(path, error);
    // Comes before the error test, since Boost can set an error for a missing entry too.
    if (status.type() == boost::filesystem::file_not_found) return PathState::kMissing;
    if (!error) return PathState::kExists;
    switch (platform::ClassifyPathError(error)) {
        case platform::PathError::kMissing:
            return PathState::kMissing;
        case platform::PathError::kExists:
            // The query failed, so only the entry's existence is known.
            status = boost::filesystem::file_status(boost::filesystem::type_unknown);
            return PathState::kExists;
        case platform::PathError::kRefused:
            break;
    }
    return PathState::kRefused;
}

}  // namespace printer
