#include <windows.h>

#include "support/process_handles.h"

namespace orltest {

int OpenHandleCount() {
    DWORD count = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

}  // namespace orltest
