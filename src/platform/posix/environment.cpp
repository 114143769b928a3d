// Settings the library reads from the environment in place of the system
// services they stand for.
#include <cstdlib>

#include "platform/platform.h"

namespace platform {
namespace {

std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string SystemDriveRoot() { return EnvOr("ORL_MDL_SYSTEM_DRIVE", "/"); }

std::string CodePageName() { return EnvOr("ORL_MDL_CODEPAGE", "CP1252"); }

// One code page stands for both: no process switches its file functions here.
std::string FileCodePageName() { return CodePageName(); }

}  // namespace platform
