// orl_bench: end-to-end benchmarks through the C interface against the
// stand-in server, each figure printed beside a floor measured in the same
// run.  Sends and receives multicast: run it inside scripts/netns-run (as
// scripts/bench does).
//
//   orl_bench [figure...]   figures: cached threads cold notify memory (all
//                           when none is named)
#include <cstdio>
#include <cstring>

#include "bench/figures.h"

namespace {

struct Figure {
    const char* name;
    int (*run)();
};

const Figure kFigures[] = {
    {"cached", &bench::CachedReads},         {"threads", &bench::ThreadScaling}, {"cold", &bench::ColdRead},
    {"notify", &bench::NotificationLatency}, {"memory", &bench::PrinterMemory},
};

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (const Figure& figure : kFigures) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], figure.name) == 0;
        if (wanted && figure.run() != 0) status = 1;
    }
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const Figure& figure : kFigures) known = known || std::strcmp(argv[i], figure.name) == 0;
        if (!known) {
            std::fprintf(stderr, "orl_bench: unknown figure %s\n", argv[i]);
            status = 2;
        }
    }
    return status;
}
