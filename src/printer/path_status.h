#pragma once
// The status of a client's path, links followed, read the same way by the
// package-file check and the ICC folder check: a missing entry, a missing
// folder on the way, and a name the file system cannot take at all (too
// long, invalid) all mean "nothing there"; an entry that another process
// holds open without sharing is there, of a kind the system did not say.
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

namespace printer {

enum class PathState { kExists, kMissing, kRefused };

// kExists with the entry's status, kMissing, or kRefused with the system's
// error (access denied, a loop of links, ...).
PathState CheckPathStatus(const boost::filesystem::path& path, boost::filesystem::file_status& status,
                          boost::system::error_code& error);

}  // namespace printer
