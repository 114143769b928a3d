// The DLL stays mapped after FreeLibrary once its one-time start-up has run
// (the first open pins it, so its threads never run unmapped code), and only
// then: before the first open, loading and freeing it leaves nothing behind.
//   module_pin_check PATH_OF_ORL_MDL64.dll
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

typedef int (*OpenFileFunc)(const char*);

bool Mapped() { return ::GetModuleHandleW(L"ORL_MDL64.dll") != nullptr; }

int Fail(const char* what) {
    std::fprintf(stderr, "module_pin_check: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: module_pin_check PATH_OF_DLL");
    const char* path = argv[1];

    HMODULE first = ::LoadLibraryA(path);
    if (!first) return Fail("cannot load the DLL");
    ::FreeLibrary(first);
    if (Mapped()) return Fail("the DLL stays mapped although no open ran");

    HMODULE second = ::LoadLibraryA(path);
    if (!second) return Fail("cannot load the DLL again");
    // Through void (*)(): the one function pointer type GCC casts from silently.
    auto openFile =
        reinterpret_cast<OpenFileFunc>(reinterpret_cast<void (*)()>(::GetProcAddress(second, "ORL_OpenFile")));
    if (!openFile) return Fail("no ORL_OpenFile export");
    // A package that does not exist: the start-up runs, then the file check fails.
    const int result = openFile("no-such-package.orlpkg");
    if (result != -4) {
        std::fprintf(stderr, "module_pin_check: ORL_OpenFile gave %d, expected -4\n", result);
        return 1;
    }
    ::FreeLibrary(second);
    if (!Mapped()) return Fail("the DLL was unmapped after its start-up ran");
    return 0;
}
