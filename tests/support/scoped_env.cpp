#include <cstdlib>

#include "support/environment.h"

namespace orltest {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value != nullptr)
        SetEnv(name, value);
    else
        UnsetEnv(name);
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_)
        SetEnv(name_, old_);
    else
        UnsetEnv(name_);
}

}  // namespace orltest
