#pragma once
// What the operating system provides to the library, declared once; the
// implementation for this system is in platform/posix/.
#include <cstddef>
#include <ctime>
#include <string>

namespace platform {

// The root of the system drive: $ORL_MDL_SYSTEM_DRIVE when set and not
// empty, else "/".
std::string SystemDriveRoot();

// The iconv name of the user's (and ANSI) code page: $ORL_MDL_CODEPAGE when
// set and not empty, else "CP1252".
std::string CodePageName();

// Decodes text in the named code page into UTF-32 code points.  False when
// the text cannot be decoded (or the code page is unknown); out is then
// unspecified.
bool DecodeCodePage(const std::string& codePage, const std::string& text, std::wstring& out);

// The id of the current process.
int ProcessId();

// The current time broken down in the process's local time zone.
std::tm LocalTimeNow();

// Fills buf with n bytes from the operating system's random source.
// Throws std::system_error when the source fails.
void RandomBytes(void* buf, std::size_t n);

// Keeps the library's own module loaded until the process ends, so that
// unloading it cannot unmap code that its threads still run.  Called once,
// at the library's start-up; it is a no-op where the link already keeps the
// module loaded (the .so is linked -z nodelete).
void PinLibraryModule();

}  // namespace platform
