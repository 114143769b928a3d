#pragma once
// The environment as the C runtime's getenv sees it (setenv on POSIX,
// _putenv_s on Windows).  On Windows a variable cannot hold the empty text:
// setting "" removes it.
#include <string>

namespace orltest {

void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// Sets (or clears) a variable for the life of the object and restores the
// previous value afterwards.
class ScopedEnv {
public:
    // value == nullptr clears the variable.
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace orltest
