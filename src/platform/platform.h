#pragma once
// What the operating system provides to the library, declared once; CMake
// builds platform/posix/ or platform/win/ for it.
#include <cstddef>
#include <ctime>
#include <string>

namespace platform {

// The root of the system drive, as UTF-8 text.  Windows: the root of the
// Windows directory's drive ("C:\").  POSIX: $ORL_MDL_SYSTEM_DRIVE when set and
// not empty, else "/".
std::string SystemDriveRoot();

// The name of the user's default (ANSI) code page.  Windows: "CP" and the
// number GetACP gives ("CP1252").  POSIX: an iconv name, $ORL_MDL_CODEPAGE
// when set and not empty, else "CP1252".
std::string CodePageName();

// The name of the code page the file functions use for narrow paths.
// Windows: the ANSI code page, or the OEM one ("CP850") when the process has
// switched the file functions to it.  POSIX: the same as CodePageName.
std::string FileCodePageName();

// Decodes text in the named code page into wide characters (UTF-16 code
// units on Windows, UTF-32 code points on POSIX).  "UTF-8" is known on both
// systems, "CP" and a Windows code-page number too.  False when the text
// cannot be decoded (or the code page is unknown); out is then unspecified.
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

// True once the process's exit has ended every thread but the one running the
// library's exit handlers.  Windows does so before a DLL's exit handlers and
// static destructors run: a mutex such a thread held stays locked and the
// work it would have done never comes, so exit code must neither lock what
// other threads lock nor wait for them.  POSIX: always false.
bool OtherThreadsEnded();

// Called by the DLL entry function when the DLL is detached because the
// process ends (Windows only).
void NoteProcessDetach();

}  // namespace platform
