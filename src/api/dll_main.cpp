// The DLL entry function.  The library's process-wide objects are built by
// static initialisation while the DLL loads, and its start-up waits for the
// first open.  Keeping the module loaded while its threads run is done at that
// start-up, not here (platform::PinLibraryModule).  The C runtime calls this
// before it runs the DLL's exit handlers; a detach for the process's end
// (reserved not null) tells them that every other thread is gone.
#include <windows.h>

#include "platform/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) platform::NoteProcessDetach();
    return TRUE;
}
