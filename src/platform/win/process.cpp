// The current process and the local clock.
#include <windows.h>

#include <time.h>

#include "platform/platform.h"

namespace platform {

int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

std::tm LocalTimeNow() {
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    if (::localtime_s(&local, &now) != 0) local = std::tm{};
    return local;
}

}  // namespace platform
