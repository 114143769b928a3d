// The POSIX stand-in reads the drive root and the code page from the
// environment; the Windows build asks the system (tests/platform/win).
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/environment.h"

namespace {

struct EnvCase {
    const char* name;
    const char* value;  // nullptr: variable not set
    const char* expectedRoot;
    const char* expectedCodePage;
};

void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

class PlatformEnvironment : public ::testing::TestWithParam<EnvCase> {};

TEST_P(PlatformEnvironment, FallsBackWhenUnsetOrEmpty) {
    const EnvCase& c = GetParam();
    orltest::ScopedEnv drive("ORL_MDL_SYSTEM_DRIVE", c.value);
    orltest::ScopedEnv codePage("ORL_MDL_CODEPAGE", c.value);
    EXPECT_EQ(platform::SystemDriveRoot(), c.expectedRoot);
    EXPECT_EQ(platform::CodePageName(), c.expectedCodePage);
    EXPECT_EQ(platform::FileCodePageName(), c.expectedCodePage);  // one code page stands for both here
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformEnvironment,
                         ::testing::Values(EnvCase{"Unset", nullptr, "/", "CP1252"},
                                           EnvCase{"Empty", "", "/", "CP1252"},
                                           EnvCase{"Folder", "/tmp/drive", "/tmp/drive", "/tmp/drive"},
                                           EnvCase{"CodePage", "CP1251", "CP1251", "CP1251"}),
                         [](const ::testing::TestParamInfo<EnvCase>& p) { return std::string(p.param.name); });

}  // namespace
