// Cached reads on four printer handles from four threads at once, against
// the same reads from one thread at a time: what share of one thread's rate
// each of the four keeps.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ORL_MDL.h"
#include "bench/bench_support.h"
#include "bench/figures.h"

namespace bench {
namespace {

const int kThreads = 4;
const int kBatchCalls = 500;
const std::chrono::milliseconds kRunTime(1500);

// Reads on handle until stop is set; the number of calls made.
long ReadUntil(int handle, const std::atomic<bool>& stop) {
    char buf[256];
    long calls = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        for (int i = 0; i < kBatchCalls; ++i) {
            int size = sizeof buf;
            ORL_GetMPSData(handle, 1, 1, 204, &size, buf, "en");
        }
        calls += kBatchCalls;
    }
    return calls;
}

// Calls per millisecond of each handle's thread, all running together.
std::vector<double> Rates(const std::vector<int>& handles) {
    std::atomic<bool> stop{false};
    std::vector<long> calls(handles.size());
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < handles.size(); ++i)
        threads.emplace_back([&, i] { calls[i] = ReadUntil(handles[i], stop); });
    std::this_thread::sleep_for(kRunTime);
    stop = true;
    for (std::thread& t : threads) t.join();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::vector<double> rates;
    for (long c : calls) rates.push_back(static_cast<double>(c) / ms);
    return rates;
}

}  // namespace

int ThreadScaling() {
    orltest::MediaServer server;
    const std::vector<int> handles = {OpenSerial(orltest::kSerialA), OpenSerial(orltest::kSerialB), OpenPackage(),
                                      OpenPackage()};
    char buf[256];
    for (int handle : handles) {
        int size = sizeof buf;
        if (ORL_GetMPSData(handle, 1, 1, 204, &size, buf, "en") != kPrnNoError) {
            std::fprintf(stderr, "bench: read on handle %d failed\n", handle);
            return 2;
        }
    }

    // Alone, one handle at a time; then all together.
    double alone = 0;
    for (int handle : handles) alone += Rates({handle}).front() / kThreads;
    const std::vector<double> together = Rates(handles);
    double least = together.front(), mean = 0;
    for (double rate : together) {
        least = rate < least ? rate : least;
        mean += rate / kThreads;
    }
    PrintFigure("4 threads, 4 handles: mean thread's rate", mean, alone, "calls/ms", ">= 0.6x of one thread");
    PrintFigure("4 threads, 4 handles: slowest thread's rate", least, alone, "calls/ms", ">= 0.6x of one thread");
    return 0;
}

}  // namespace bench
