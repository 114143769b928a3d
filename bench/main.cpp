// orl_bench: end-to-end benchmarks through the C interface against the
// stand-in server, each figure printed beside a floor measured in the same
// run.  Sends and receives multicast: run it inside scripts/netns-run (as
// scripts/bench does).
//
//   orl_bench [figure...]   figures: cached threads cold notify memory logged
//                           (all when none is named)
//
// Each figure runs in a process of its own (the program starts itself once
// per figure): a process opens each printer once for good and decides once
// whether it logs, so figures must not inherit each other's printers or
// stand-in servers.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench/figures.h"

extern char** environ;

namespace {

struct Figure {
    const char* name;
    int (*run)();
};

const Figure kFigures[] = {
    {"cached", &bench::CachedReads},         {"threads", &bench::ThreadScaling}, {"cold", &bench::ColdRead},
    {"notify", &bench::NotificationLatency}, {"memory", &bench::PrinterMemory},  {"logged", &bench::LoggedReads},
};

const Figure* Find(const char* name) {
    for (const Figure& figure : kFigures)
        if (std::strcmp(figure.name, name) == 0) return &figure;
    return nullptr;
}

// Runs one figure in a new process of this program; its exit status.
int RunInChild(const char* self, const char* name) {
    char* const argv[] = {const_cast<char*>(self), const_cast<char*>(name), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return 2;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 2;
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        const Figure* figure = Find(argv[1]);
        if (figure) return figure->run();
        std::fprintf(stderr, "orl_bench: unknown figure %s\n", argv[1]);
        return 2;
    }
    int status = 0;
    if (argc < 2) {
        for (const Figure& figure : kFigures)
            if (RunInChild(argv[0], figure.name) != 0) status = 1;
        return status;
    }
    for (int i = 1; i < argc; ++i)
        if (RunInChild(argv[0], argv[i]) != 0) status = 1;
    return status;
}
