#include <windows.h>

#include "support/system_drive.h"

namespace orltest {

TestDrive::TestDrive() {
    wchar_t folder[MAX_PATH] = {0};
    const UINT n = ::GetWindowsDirectoryW(folder, MAX_PATH);
    std::wstring root = L"C:\\";
    if (n >= 3 && folder[1] == L':') root[0] = folder[0];
    root_ = root;
}

TestDrive::~TestDrive() {
    boost::system::error_code ec;
    boost::filesystem::permissions(root_ / "Korvan" / "vorn-api-log", boost::filesystem::owner_all, ec);
    boost::filesystem::remove_all(root_ / "Korvan", ec);
}

}  // namespace orltest
