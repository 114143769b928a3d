#include <dirent.h>
#include <unistd.h>

#include <string>

#include "support/process_handles.h"

namespace orltest {

int OpenHandleCount() {
    DIR* d = ::opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    int n = 0;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        char target[256] = {0};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
        const std::string t = target;
        if (t.rfind("socket:", 0) == 0 || t.rfind("anon_inode:", 0) == 0) ++n;
    }
    ::closedir(d);
    return n;
}

int ThreadCount() {
    DIR* d = ::opendir("/proc/self/task");
    if (d == nullptr) return -1;
    int n = 0;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

}  // namespace orltest
