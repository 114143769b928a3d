// Pins the DLL that holds this code: FreeLibrary then leaves it mapped until
// the process ends, so that the listener's threads never run unmapped code.
// A failure leaves the DLL as a plain load; nothing else depends on the pin.
#include <windows.h>

#include <atomic>

#include "platform/platform.h"

namespace platform {

namespace {

// Trivially destructible: read by exit handlers while static objects go.
std::atomic<bool> gProcessDetached{false};

}  // namespace

void PinLibraryModule() {
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(&PinLibraryModule), &self);
}

// The DLL is detached for the process's end only after every other thread
// has been ended.
bool OtherThreadsEnded() { return gProcessDetached.load(); }

void NoteProcessDetach() { gProcessDetached.store(true); }

}  // namespace platform
