// A C++17 client of the installed library: the header as C++ sees it, and
// calls that need no server.
#include <cstdio>
#include <string>
#include <type_traits>

#include "ORL_MDL.h"

static_assert(std::is_same<decltype(&ORL_GetMPSData), int (*)(int, int, int, int, int*, char*, const char*)>::value,
              "ORL_GetMPSData has C linkage and the documented parameters");

namespace {

int failures = 0;

void Expect(const char* what, long got, long want) {
    if (got != want) {
        std::fprintf(stderr, "%s: %ld, expected %ld\n", what, got, want);
        ++failures;
    }
}

}  // namespace

int main() {
    std::string text(16, 'x');
    int size = static_cast<int>(text.size());
    Expect("GetMPSData, unknown handle", ORL_GetMPSData(-1, 1, 1, 204, &size, &text[0], "en"), kPrnErrorHandleNotFound);
    Expect("  its *size", size, 0);
    Expect("  its buf[0]", text[0], '\0');
    Expect("GetMPSDataXML, size NULL", ORL_GetMPSDataXML(1, 1, 1, nullptr, nullptr), kPrnErrorBadParam);
    Expect("RemoveReceiver, unknown handle", ORL_RemoveReceiver(2, [](int, int, const char*, void*) {}),
           kPrnErrorHandleNotFound);
    Expect("StartMonitoring, unknown handle", ORL_StartMonitoring(1), kPrnErrorHandleNotFound);
    Expect("GetRawZel is NULL", ORL_GetRawZel(1) == nullptr, 1);
    Expect("OpenFile, path NULL", ORL_OpenFile(nullptr), kPrnErrorBadParam);
    return failures == 0 ? 0 : 1;
}
