// The system drive: the root of the drive that holds the Windows directory.
#include <windows.h>

#include <boost/filesystem/path.hpp>

#include "platform/platform.h"
#include "platform/win/wide_text.h"

namespace platform {

std::string SystemDriveRoot() {
    wchar_t folder[MAX_PATH + 1];
    const UINT n = ::GetWindowsDirectoryW(folder, MAX_PATH + 1);
    // Not expected to fail; the usual drive then stands in.
    if (n == 0 || n > MAX_PATH) return "C:\\";
    // The root name and root separator: "C:\" of "C:\Windows", or
    // "\\server\share\" of a Windows directory on a share.
    const boost::filesystem::path root = boost::filesystem::path(std::wstring(folder, n)).root_path();
    if (root.empty()) return "C:\\";
    return win::Utf8FromWide(root.wstring());
}

}  // namespace platform
