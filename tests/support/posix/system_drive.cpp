#include "support/system_drive.h"

namespace orltest {

TestDrive::TestDrive()
    : root_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("orl-drive-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(root_);
}

TestDrive::~TestDrive() {
    boost::system::error_code ec;
    boost::filesystem::permissions(root_ / "Korvan" / "vorn-api-log", boost::filesystem::owner_all, ec);
    boost::filesystem::remove_all(root_, ec);
}

}  // namespace orltest
