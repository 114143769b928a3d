// The current process and the local clock.
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

int ProcessId() { return static_cast<int>(::getpid()); }

std::tm LocalTimeNow() {
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    if (::localtime_r(&now, &local) == nullptr) local = std::tm{};
    return local;
}

}  // namespace platform
