// Cached reads on four printer handles from four threads at once, against
// the same reads from one thread at a time: what share of one thread's rate
// each of the four keeps.  The floor read (read_floor.h) on four floor
// printers is measured the same way, as the machine's own limit.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "ORL_MDL.h"
#include "bench/bench_support.h"
#include "bench/figures.h"
#include "bench/read_floor.h"

namespace bench {
namespace {

const int kThreads = 4;
const int kBatchCalls = 500;
const std::chrono::milliseconds kRunTime(500);
const int kRounds = 5;  // alone and together in turn; the medians are taken
const char kFloorKey[] = "data.MediaName.xml:lang.en.1";

// One read on target i.
typedef std::function<void(int i)> ReadOn;

// Calls per millisecond of each target's thread, all running together, from
// the thread's median batch: a batch that waited for a download (each
// printer's documents age every 500 ms) does not count against the cached
// reads measured here.
std::vector<double> Rates(const std::vector<int>& targets, const ReadOn& read) {
    std::atomic<bool> stop{false};
    std::vector<double> rates(targets.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < targets.size(); ++t)
        threads.emplace_back([&, t] {
            std::vector<double> batches;
            while (!stop.load(std::memory_order_relaxed))
                batches.push_back(BatchNanos(kBatchCalls, [&] { read(targets[t]); }));
            rates[t] = kBatchCalls / (Median(batches) / 1e6);
        });
    std::this_thread::sleep_for(kRunTime);
    stop = true;
    for (std::thread& t : threads) t.join();
    return rates;
}

struct Scaling {
    double alone, mean, slowest;  // medians over the rounds, calls/ms
};

// Alone, one target at a time, then all together, in turns (the machine is
// shared: the medians of the rounds are compared).
Scaling Measure(const std::vector<int>& targets, const ReadOn& read) {
    std::vector<double> alone, mean, slowest;
    for (int round = 0; round < kRounds; ++round) {
        double sum = 0;
        for (int target : targets) sum += Rates({target}, read).front() / kThreads;
        alone.push_back(sum);
        const std::vector<double> together = Rates(targets, read);
        double least = together.front(), average = 0;
        for (double rate : together) {
            least = rate < least ? rate : least;
            average += rate / kThreads;
        }
        mean.push_back(average);
        slowest.push_back(least);
    }
    return Scaling{Median(alone), Median(mean), Median(slowest)};
}

}  // namespace

int ThreadScaling() {
    orltest::MediaServer server;
    const std::vector<int> handles = {OpenSerial(orltest::kSerialA), OpenSerial(orltest::kSerialB), OpenPackage(),
                                      OpenPackage()};
    char first[256];
    for (int handle : handles) {
        int size = sizeof first;
        if (ORL_GetMPSData(handle, 1, 1, 204, &size, first, "en") != kPrnNoError) {
            std::fprintf(stderr, "bench: read on handle %d failed\n", handle);
            return 2;
        }
    }
    FloorTable floor;
    std::vector<int> floorHandles;
    for (int i = 0; i < kThreads; ++i) floorHandles.push_back(floor.Add(MakeFloorPrinter(kFloorKey, first)));

    const Scaling library = Measure(handles, [](int handle) {
        char buf[256];
        int size = sizeof buf;
        ORL_GetMPSData(handle, 1, 1, 204, &size, buf, "en");
    });
    const Scaling floorScaling = Measure(floorHandles, [&](int handle) {
        char buf[256];
        int size = sizeof buf;
        floor.Get(handle, kFloorKey, &size, buf);
    });
    const char* const goal = ">= 0.6x of one thread";
    PrintFigure("4 threads, 4 handles: mean thread's rate", library.mean, library.alone, "calls/ms", goal);
    PrintFigure("4 threads, 4 handles: slowest thread's rate", library.slowest, library.alone, "calls/ms", goal);
    PrintFigure("the floor read the same way: mean thread's rate", floorScaling.mean, floorScaling.alone, "calls/ms",
                "");
    return 0;
}

}  // namespace bench
