// The operating system's random source.
#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "platform/platform.h"

namespace platform {

void RandomBytes(void* buf, std::size_t n) {
    unsigned char* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        const ssize_t got = ::getrandom(p, n, 0);
        if (got < 0) {
            // A signal that arrives before any byte is delivered only repeats the request.
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        // getrandom may deliver fewer bytes than asked: with 300 wanted and 256 received, the next
        // pass requests 44.
        p += got;
        n -= static_cast<std::size_t>(got);
    }
}

}  // namespace platform
