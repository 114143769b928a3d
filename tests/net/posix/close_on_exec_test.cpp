// The library's sockets are never inherited by programs the client starts.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/udp_recv_handler.h"

namespace {

// The descriptors of this process that are sockets.
std::vector<int> SocketDescriptors() {
    std::vector<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return fds;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        char target[256] = {0};
        const std::string link = "/proc/self/fd/" + name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:", 0) == 0)
            fds.push_back(std::stoi(name));
    }
    ::closedir(dir);
    return fds;
}

TEST(CloseOnExec, ListenerSocketIsNotInherited) {
    const std::vector<int> before = SocketDescriptors();
    UDPRecvHandler handler;
    int checked = 0;
    for (const int fd : SocketDescriptors()) {
        bool old = false;
        for (const int b : before) old = old || b == fd;
        if (old) continue;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
        ++checked;
    }
    EXPECT_GE(checked, 1);
    handler.Stop();
}

}  // namespace
