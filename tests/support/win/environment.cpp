#include <cstdlib>

#include "support/environment.h"

namespace orltest {

// _putenv_s changes the C runtime's copy (what getenv reads) and the
// process environment that child processes inherit.
void SetEnv(const std::string& name, const std::string& value) { ::_putenv_s(name.c_str(), value.c_str()); }

void UnsetEnv(const std::string& name) { ::_putenv_s(name.c_str(), ""); }

}  // namespace orltest
