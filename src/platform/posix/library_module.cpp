// The shared object is linked -z nodelete: dlclose never unmaps it.
#include "platform/platform.h"

namespace platform {

void PinLibraryModule() {}

bool OtherThreadsEnded() { return false; }

void NoteProcessDetach() {}

}  // namespace platform
