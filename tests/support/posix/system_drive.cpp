#include <boost/filesystem.hpp>

#include "support/system_drive.h"

namespace orltest {

TestDrive MakeTestDrive() {
    const boost::filesystem::path root =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("orl-e2e-%%%%-%%%%");
    boost::filesystem::create_directories(root);
    return TestDrive{root.string(), true};
}

}  // namespace orltest
