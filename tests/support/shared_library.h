#pragma once
// A shared library loaded at run time: dlopen/dlsym/dlclose on POSIX,
// LoadLibraryW/GetProcAddress/FreeLibrary on Windows.  Used by the unload
// child, which links this alone (no GoogleTest).
#include <string>

namespace orltest {

class SharedLibrary {
public:
    // Loads the library at path (UTF-8); Loaded() tells whether it worked.
    explicit SharedLibrary(const std::string& path);
    // Leaves the library loaded: it stays until Unload(), so a process can
    // end with it in use.
    ~SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // The loader's message for the last failure.
    const std::string& Error() const { return error_; }
    // Address of an exported symbol, nullptr when missing.
    void* Symbol(const char* name);
    // Unloads now; true when the loader reported success.
    bool Unload();

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace orltest
