#include <windows.h>

#include "support/system_drive.h"

namespace orltest {

TestDrive MakeTestDrive() {
    wchar_t folder[MAX_PATH] = {0};
    const UINT n = ::GetWindowsDirectoryW(folder, MAX_PATH);
    std::string root = "C:\\";
    if (n >= 3 && folder[1] == L':') root[0] = static_cast<char>(folder[0]);
    return TestDrive{root, false};
}

}  // namespace orltest
