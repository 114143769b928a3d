#pragma once
// What the platform forms of the child-process helper share with the
// platform-neutral part (tests/support/posix, tests/support/win).
#include "support/child_process.h"

namespace orltest {

extern const char* const kChildFlag;

// The command line of this process as UTF-8 words, program first.
ChildArgs CommandLineArguments(int argc, char** argv);

}  // namespace orltest
