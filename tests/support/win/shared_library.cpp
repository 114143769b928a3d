#include <windows.h>

#include <string>

#include "support/shared_library.h"

namespace orltest {

namespace {

std::string LastError(const char* what) {
    return std::string(what) + " failed, error " + std::to_string(::GetLastError());
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], n);
    handle_ = ::LoadLibraryW(wide.c_str());
    if (handle_ == nullptr) error_ = LastError("LoadLibraryW");
}

void* SharedLibrary::Symbol(const char* name) {
    return handle_ ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

bool SharedLibrary::Unload() {
    if (handle_ == nullptr) return false;
    const bool ok = ::FreeLibrary(static_cast<HMODULE>(handle_)) != 0;
    if (!ok) error_ = LastError("FreeLibrary");
    handle_ = nullptr;
    return ok;
}

}  // namespace orltest
