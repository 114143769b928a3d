#pragma once
// Client paths on the file system.  Existence checks and folder creation go
// through the path itself (wide on Windows); files are opened through the
// narrow text of the path's generic form ("\" written as "/") in the code page
// of the file functions.  So on Windows a path with characters outside that
// code page passes the checks, and its folders can be made, but its files
// cannot be opened.  POSIX paths are UTF-8 text throughout.
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

namespace platform {

// The path of UTF-8 path text; "\" separates folders as "/" does.
boost::filesystem::path PathFromUtf8(const std::string& text);

// The path of a file name given as narrow text in the file functions' code
// page (POSIX: bytes taken as they are).
boost::filesystem::path PathFromFileName(const std::string& name);

// The path as UTF-8 text, as PathFromUtf8 takes it.
std::string PathToUtf8(const boost::filesystem::path& path);

// The narrow text a file of that path is opened by.  A character that the
// file functions' code page cannot hold becomes "?", which no file name can
// hold, so that such a path never opens a file of another name.
std::string FileOpenText(const boost::filesystem::path& path);

// What the failure of a path's status query says of the path.
enum class PathError {
    kMissing,  // nothing there: no such entry or folder on the way, or a name
               // the file system cannot take at all (too long, invalid)
    kExists,   // an entry is there, its kind unknown (held open without sharing)
    kRefused,  // the system refused to say (access denied, a loop of links...)
};

PathError ClassifyPathError(const boost::system::error_code& error);

}  // namespace platform
