#pragma once
// The process's memory as the system counts it, for tests that bound what
// outside input may make the library hold.
#include <fstream>
#include <string>

namespace e2e {

// The sanitizers keep freed memory in quarantine and add shadow memory in
// proportion to what is used, so memory figures say nothing under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryIsMeasurable = false;
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

// A field of /proc/self/status in KiB ("VmRSS:" now, "VmHWM:" the peak so
// far); -1 when it cannot be read.
inline long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == field) {
            long kib = -1;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

inline long ResidentKiB() { return StatusKiB("VmRSS:"); }
inline long PeakKiB() { return StatusKiB("VmHWM:"); }

}  // namespace e2e
