// Paths hold UTF-16 text, as the wide file functions take it; files are
// opened through narrow text in the file functions' code page, so the C
// runtime's narrow open reads it back as the same characters.
#include <windows.h>

#include "platform/file_path.h"
#include "platform/win/wide_text.h"

namespace platform {

boost::filesystem::path PathFromUtf8(const std::string& text) {
    return boost::filesystem::path(win::WideFromUtf8(text));
}

boost::filesystem::path PathFromFileName(const std::string& name) {
    return boost::filesystem::path(win::WideFromCodePage(win::FileCodePage(), name));
}

std::string PathToUtf8(const boost::filesystem::path& path) { return win::Utf8FromWide(path.wstring()); }

std::string FileOpenText(const boost::filesystem::path& path) {
    return win::CodePageFromWide(win::FileCodePage(), path.generic_wstring());
}

PathError ClassifyPathError(const boost::system::error_code& error) {
    switch (error.value()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_NOT_READY:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return PathError::kMissing;
        case ERROR_SHARING_VIOLATION:
            return PathError::kExists;
        default:
            return PathError::kRefused;
    }
}

}  // namespace platform
