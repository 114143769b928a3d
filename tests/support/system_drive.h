#pragma once
// The drive that holds the library's log folder ("Korvan/vorn-api-log") for
// one test.  On Windows it is the root of the Windows directory's drive, as
// the library finds it (GetWindowsDirectoryW): under Wine each test program
// has a prefix, so a C: drive, of its own; the destructor removes the
// "Korvan" folder there.  On Linux it is a fresh temporary folder, which the
// test names to the library in $ORL_MDL_SYSTEM_DRIVE; the destructor removes
// it whole.
#include <boost/filesystem.hpp>

namespace orltest {

class TestDrive {
public:
    TestDrive();
    ~TestDrive();
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    // "C:\" on Windows, a folder path without a separator at its end on Linux.
    const boost::filesystem::path& Root() const { return root_; }

private:
    boost::filesystem::path root_;
};

}  // namespace orltest
