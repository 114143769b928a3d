// The DLL entry function.  It does nothing: the library's process-wide
// objects are built by static initialisation while the DLL loads, and its
// start-up waits for the first open.  Keeping the module loaded while its
// threads run is done at that start-up, not here (platform::PinLibraryModule).
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
