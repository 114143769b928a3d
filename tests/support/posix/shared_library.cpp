#include <dlfcn.h>

#include "support/shared_library.h"

namespace orltest {

SharedLibrary::SharedLibrary(const std::string& path) {
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) error_ = ::dlerror();
}

void* SharedLibrary::Symbol(const char* name) { return handle_ ? ::dlsym(handle_, name) : nullptr; }

bool SharedLibrary::Unload() {
    if (handle_ == nullptr) return false;
    const bool ok = ::dlclose(handle_) == 0;
    if (!ok) error_ = ::dlerror();
    handle_ = nullptr;
    return ok;
}

}  // namespace orltest
