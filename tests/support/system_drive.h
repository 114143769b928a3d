#pragma once
// The drive that holds the library's log folder ("Korvan/vorn-api-log") for
// a test.  On Windows it is the root of the Windows directory's drive, as the
// library finds it (GetWindowsDirectoryW): under Wine each test program has a
// prefix, so a C: drive, of its own.  On Linux it is a fresh temporary folder,
// which the test names to the library in $ORL_MDL_SYSTEM_DRIVE.
#include <string>

namespace orltest {

struct TestDrive {
    std::string root;  // with no separator at the end unless it is a drive root ("C:\")
    bool temporary;    // made for the test: removed whole afterwards
};

TestDrive MakeTestDrive();

}  // namespace orltest
