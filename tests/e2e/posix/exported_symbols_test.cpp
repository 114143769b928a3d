// The shared library exports the 17 ORL_ functions and nothing else.  Linux
// only: the ELF dynamic symbols of the .so; the DLL's export table is checked
// by tests/windows (dll_exports).
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs nm over the built library, cuts each line of its output down to a bare symbol name and
// compares the whole set, so a missing export fails the test just as an extra one does.
TEST(ExportedSymbols, OnlyTheSeventeenFunctions) {
    // The single quotes keep a library path with spaces one word for the shell. Without
    // --defined-only, nm would also list undefined symbols, which have no address and would shift
    // the fields read below.
    const std::string command = std::string("nm -D --defined-only '") + ORL_MDL_SO_PATH + "'";
    FILE* nm = ::popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, nm)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (type == "A") continue;  // the version node ORL_MDL_1 itself
        // A versioned symbol such as ORL_Open@@ORL_MDL_1 is stored as ORL_Open. With no @ in the
        // name, find gives npos and substr keeps all of it.
        names.insert(name.substr(0, name.find('@')));
    }
    // pclose waits for nm and gives its exit status, so a failed nm is reported with its command
    // instead of as a puzzling set difference.
    ASSERT_EQ(::pclose(nm), 0) << command;

    const std::set<std::string> expected = {"ORL_Open",
                                            "ORL_OpenFile",
                                            "ORL_Close",
                                            "ORL_GetMPSList",
                                            "ORL_GetMPSListXML",
                                            "ORL_WriteIccProfileToFile",
                                            "ORL_WriteAllIccProfilesToFile",
                                            "ORL_GetMPSData",
                                            "ORL_GetMPSDataXML",
                                            "ORL_ExportTRVFile",
                                            "ORL_AddReceiver",
                                            "ORL_RemoveReceiver",
                                            "ORL_GetRawTrv",
                                            "ORL_GetRawZel",
                                            "ORL_StartMonitoring",
                                            "ORL_StopMonitoring",
                                            "ORL_Update"};
    EXPECT_EQ(names, expected);
}

}  // namespace
