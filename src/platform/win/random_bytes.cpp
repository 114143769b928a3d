// The operating system's random source.
#include <windows.h>

#include <bcrypt.h>

#include <system_error>

#include "platform/platform.h"

namespace platform {

void RandomBytes(void* buf, std::size_t n) {
    unsigned char* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        // BCryptGenRandom takes a 32-bit length, so a larger request goes out in pieces of at most
        // 0x40000000 bytes: 0x50000000 becomes 0x40000000, then 0x10000000. With n zero no call is
        // made.
        const ULONG chunk = n > 0x40000000u ? 0x40000000u : static_cast<ULONG>(n);
        const NTSTATUS status = ::BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status != 0) throw std::system_error(static_cast<int>(status), std::system_category(), "BCryptGenRandom");
        p += chunk;
        n -= chunk;
    }
}

}  // namespace platform
