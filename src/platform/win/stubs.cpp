// Placeholder Windows forms of the platform layer, so that the DLL and the
// programs link until the Win32 platform layer replaces this file.  The
// named semaphore and the code-page decoding always fail here.
#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "net/close_on_exec.h"
#include "platform/named_semaphore.h"
#include "platform/platform.h"

namespace platform {

std::string SystemDriveRoot() { return "C:\\"; }

std::string CodePageName() { return "CP1252"; }

bool DecodeCodePage(const std::string&, const std::string&, std::wstring&) { return false; }

int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

std::tm LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm out{};
    ::localtime_s(&out, &now);
    return out;
}

void RandomBytes(void*, std::size_t) {
    throw std::system_error(std::make_error_code(std::errc::function_not_supported));
}

std::string NamedSemaphoreSystemName(const std::string& name) { return name; }

SemaphoreResult CreateNamedSemaphore(const std::string&, unsigned, unsigned, NamedSemaphore** handle) {
    *handle = nullptr;
    return SemaphoreResult::kFailed;
}

SemaphoreResult OpenNamedSemaphore(const std::string&, NamedSemaphore** handle) {
    *handle = nullptr;
    return SemaphoreResult::kFailed;
}

bool NamedSemaphoreExists(const std::string&) { return false; }

SemaphoreResult WaitNamedSemaphore(NamedSemaphore*) { return SemaphoreResult::kFailed; }

SemaphoreResult ReleaseNamedSemaphore(NamedSemaphore*, unsigned) { return SemaphoreResult::kFailed; }

void CloseNamedSemaphore(NamedSemaphore*) {}

}  // namespace platform

namespace net_detail {

void SetCloseOnExec(int) {}

}  // namespace net_detail
