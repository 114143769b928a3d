// The DLL entry function.  The library's process-wide objects are built by
// static initialisation while the DLL loads, and its start-up waits for the
// first open.  Keeping the module loaded while its threads run is done at that
// start-up, not here (platform::PinLibraryModule).  The C runtime calls this
// before it runs the DLL's exit handlers.  A detach tells them that every
// other thread is gone: once started, the pinned DLL is detached only when
// the process ends (Wine passes no "process ends" mark), and before that no
// thread of the library exists.
#include <windows.h>

#include "platform/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reserved;
    if (reason == DLL_PROCESS_DETACH) platform::NoteProcessDetach();
    return TRUE;
}
