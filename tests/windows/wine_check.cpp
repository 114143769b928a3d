// Checks of the harness that runs the Windows build's tests under Wine: one
// program, one mode per ctest case (tests/windows/CMakeLists.txt).
//   exit N     exits with N (the harness passes exit codes on)
//   crash      writes through a null pointer (a crash must fail the test)
//   codepage   the ANSI and OEM code pages are 1252 and 437, and a file name
//              outside both (and outside the BMP) can be made and read back
//   child      a child process of the test program shares its wineserver
//   network    only loopback is visible, and multicast loops back over it
// Winsock 2 before windows.h, and iphlpapi.h after both.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "wine_check: %s (error %lu)\n", what, ::GetLastError());
    return 1;
}

int Crash() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

int CodePages() {
    if (::GetACP() != 1252) {
        std::fprintf(stderr, "wine_check: ANSI code page %u, expected 1252\n", ::GetACP());
        return 1;
    }
    if (::GetOEMCP() != 437) {
        std::fprintf(stderr, "wine_check: OEM code page %u, expected 437\n", ::GetOEMCP());
        return 1;
    }
    wchar_t dir[MAX_PATH];
    if (::GetTempPathW(MAX_PATH, dir) == 0) return Fail("no temporary folder");
    const std::wstring leaf = L"orl-\u00e4\u65e5\U0001F600.txt";
    const std::wstring path = std::wstring(dir) + leaf;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail("cannot create a file with a non-ASCII name");
    ::CloseHandle(file);
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW(path.c_str(), &found);
    const bool same = find != INVALID_HANDLE_VALUE && leaf == found.cFileName;
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
    ::DeleteFileW(path.c_str());
    if (!same) return Fail("a non-ASCII file name does not read back the same");
    return 0;
}

std::wstring EventName(DWORD pid) { return L"Local\\orl-wine-check-" + std::to_wstring(pid); }

int Parent() {
    const DWORD pid = ::GetCurrentProcessId();
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, EventName(pid).c_str());
    if (!event) return Fail("cannot create the named event");
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return Fail("no module file name");
    std::wstring command = L"\"" + std::wstring(self) + L"\" child-of " + std::to_wstring(pid);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
        return Fail("cannot start the child");
    }
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(child.hProcess, &code);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(event);
    if (code != 0) {
        std::fprintf(stderr, "wine_check: the child could not open the parent's event (exit %lu)\n", code);
        return 1;
    }
    return 0;
}

int Child(const char* parentPid) {
    HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, EventName(std::strtoul(parentPid, nullptr, 10)).c_str());
    if (!event) return 1;
    ::CloseHandle(event);
    return 0;
}

bool OnlyLoopback() {
    ULONG size = 16 * 1024;
    std::string buffer(size, '\0');
    auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(&buffer[0]);
    if (::GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, list, &size) != NO_ERROR) return false;
    for (auto* a = list; a; a = a->Next) {
        if (a->IfType != IF_TYPE_SOFTWARE_LOOPBACK && a->OperStatus == IfOperStatusUp) {
            std::fprintf(stderr, "wine_check: a network interface other than loopback is up\n");
            return false;
        }
    }
    return true;
}

int Network() {
    if (!OnlyLoopback()) return 1;
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Fail("WSAStartup");
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return Fail("socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(30599);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return Fail("bind");
    ip_mreq join{};
    ::inet_pton(AF_INET, "226.127.5.99", &join.imr_multiaddr);
    ::inet_pton(AF_INET, "127.0.0.1", &join.imr_interface);
    if (::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<char*>(&join), sizeof join) != 0) {
        return Fail("join the group on loopback");
    }
    if (::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<char*>(&join.imr_interface),
                     sizeof join.imr_interface) != 0) {
        return Fail("send over loopback");
    }
    sockaddr_in group = local;
    group.sin_addr = join.imr_multiaddr;
    const char ping[] = "orl-wine-check";
    if (::sendto(s, ping, sizeof ping, 0, reinterpret_cast<sockaddr*>(&group), sizeof group) != sizeof ping) {
        return Fail("sendto the group");
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval bound{10, 0};
    if (::select(0, &readable, nullptr, nullptr, &bound) != 1) return Fail("no datagram came back");
    char got[64] = {};
    if (::recv(s, got, sizeof got, 0) != sizeof ping || std::memcmp(got, ping, sizeof ping) != 0) {
        return Fail("a different datagram came back");
    }
    ::closesocket(s);
    ::WSACleanup();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
    if (mode == "crash") return Crash();
    if (mode == "codepage") return CodePages();
    if (mode == "child") return Parent();
    if (mode == "child-of" && argc > 2) return Child(argv[2]);
    if (mode == "network") return Network();
    std::fprintf(stderr, "usage: wine_check exit N | crash | codepage | child | network\n");
    return 2;
}
