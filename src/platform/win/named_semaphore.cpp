// Named semaphores are kernel objects: the kernel keeps the count within its
// maximum, refuses nothing to a second creator but says that the name
// existed, and removes the name with the last handle, also when a holder dies.
#include <windows.h>

#include <new>

#include "platform/named_semaphore.h"
#include "platform/win/wide_text.h"

namespace platform {

struct NamedSemaphore {
    HANDLE handle;
};

namespace {

// Kernel object names are limited to MAX_PATH characters.
bool WideName(const std::string& name, std::wstring& wide) {
    wide = win::WideFromUtf8(name);
    return !wide.empty() && wide.size() <= MAX_PATH;
}

SemaphoreResult Wrap(HANDLE h, NamedSemaphore** handle) {
    NamedSemaphore* s = new (std::nothrow) NamedSemaphore{h};
    if (s == nullptr) {
        ::CloseHandle(h);
        return SemaphoreResult::kFailed;
    }
    *handle = s;
    return SemaphoreResult::kOk;
}

}  // namespace

std::string NamedSemaphoreSystemName(const std::string& name) { return name; }

SemaphoreResult CreateNamedSemaphore(const std::string& name, unsigned initialCount, unsigned maximumCount,
                                     NamedSemaphore** handle) {
    *handle = nullptr;
    std::wstring wide;
    if (!WideName(name, wide) || maximumCount < 1 || initialCount > maximumCount ||
        maximumCount > static_cast<unsigned>(MAXLONG))
        return SemaphoreResult::kFailed;

    // A present but null access list: every process of every user and
    // service may open the semaphore with any access.  Should either call
    // fail, the process's default security applies.
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, TRUE};
    SECURITY_ATTRIBUTES* security = &attributes;
    if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE))
        security = nullptr;

    const HANDLE h =
        ::CreateSemaphoreW(security, static_cast<LONG>(initialCount), static_cast<LONG>(maximumCount), wide.c_str());
    if (h == nullptr) return SemaphoreResult::kFailed;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        // The name is another holder's: its semaphore and count stay as they are.
        ::CloseHandle(h);
        return SemaphoreResult::kAlreadyExists;
    }
    return Wrap(h, handle);
}

SemaphoreResult OpenNamedSemaphore(const std::string& name, NamedSemaphore** handle) {
    *handle = nullptr;
    std::wstring wide;
    if (!WideName(name, wide)) return SemaphoreResult::kFailed;
    const HANDLE h = ::OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, wide.c_str());
    if (h == nullptr)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? SemaphoreResult::kNotFound : SemaphoreResult::kFailed;
    return Wrap(h, handle);
}

bool NamedSemaphoreExists(const std::string& name) {
    std::wstring wide;
    if (!WideName(name, wide)) return false;
    const HANDLE h = ::OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, wide.c_str());
    if (h == nullptr) return false;
    ::CloseHandle(h);
    return true;
}

SemaphoreResult WaitNamedSemaphore(NamedSemaphore* handle) {
    if (handle == nullptr) return SemaphoreResult::kFailed;
    return ::WaitForSingleObject(handle->handle, INFINITE) == WAIT_OBJECT_0 ? SemaphoreResult::kOk
                                                                            : SemaphoreResult::kFailed;
}

SemaphoreResult ReleaseNamedSemaphore(NamedSemaphore* handle, unsigned count) {
    if (handle == nullptr || count < 1 || count > static_cast<unsigned>(MAXLONG)) return SemaphoreResult::kFailed;
    if (::ReleaseSemaphore(handle->handle, static_cast<LONG>(count), nullptr)) return SemaphoreResult::kOk;
    return ::GetLastError() == ERROR_TOO_MANY_POSTS ? SemaphoreResult::kTooManyPosts : SemaphoreResult::kFailed;
}

void CloseNamedSemaphore(NamedSemaphore* handle) {
    if (handle == nullptr) return;
    ::CloseHandle(handle->handle);
    delete handle;
}

}  // namespace platform
