// The table of child bodies and the child mode of the test programs.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "support/child_process.h"
#include "support/child_process_platform.h"

namespace orltest {

namespace {

// The map is built on first use because registrations run during static initialisation, whose
// order across source files is not fixed.
std::map<std::string, ChildBody>& Bodies() {
    static std::map<std::string, ChildBody> bodies;
    return bodies;
}

}  // namespace

const char* const kChildFlag = "--orl-test-child=";

// A second body under the same name replaces the first.
ChildRegistration::ChildRegistration(const char* name, ChildBody body) { Bodies()[name] = body; }

// "--orl-test-child=HoldPrinterLock" selects the body HoldPrinterLock. An unknown name also
// returns true, with status 126, so that the caller does not start a normal test run.
bool RunChildIfAsked(int argc, char** argv, int* status) {
    if (argc < 2 || std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) != 0) return false;
    const std::string name = argv[1] + std::strlen(kChildFlag);
    const auto body = Bodies().find(name);
    if (body == Bodies().end()) {
        std::fprintf(stderr, "no child body named \"%s\"\n", name.c_str());
        *status = 126;
        return true;
    }
    ChildArgs args = CommandLineArguments(argc, argv);
    args.erase(args.begin(), args.begin() + 2);  // the program and the flag
    ParentLink parent;
    *status = body->second(parent, args);
    return true;
}

// The program stays empty, which selects this test program; the flag must come first because
// RunChildIfAsked looks only at argv[1].
ChildProcess::ChildProcess(const std::string& bodyName, const ChildArgs& args)
    : ChildProcess([&] {
          ChildOptions options;
          options.args.push_back(kChildFlag + bodyName);
          options.args.insert(options.args.end(), args.begin(), args.end());
          return options;
      }()) {}

}  // namespace orltest
