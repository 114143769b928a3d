// Cached text reads through the C interface (documents within their 500 ms
// life, logging off) beside the floor of any such read (read_floor.h).
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ORL_MDL.h"
#include "bench/bench_support.h"
#include "bench/figures.h"
#include "bench/read_floor.h"

namespace bench {
namespace {

const int kBatchCalls = 2000;  // one batch stays well inside a document's 500 ms
const int kBatches = 41;
const int kCountedCalls = 500;  // per instruction count

struct Read {
    const char* name;
    const char* goal;
    // The call under test; rc 0 expected.
    int (*call)(int handle, int* size, char* buf);
};

int DataRead(int handle, int* size, char* buf) { return ORL_GetMPSData(handle, 1, 1, 204, size, buf, "en"); }
int ListRead(int handle, int* size, char* buf) { return ORL_GetMPSList(handle, 5, size, buf, "en"); }

const Read kReads[] = {
    {"cached ORL_GetMPSData (bank 1, pmi 1, 204, en)", "<= 3x", &DataRead},
    {"cached ORL_GetMPSList (5, en)", "<= 3x", &ListRead},
};

}  // namespace

int CachedReads() {
    orltest::MediaServer server;
    UseLargeDocuments(server);
    const int handle = OpenSerial(orltest::kSerialA);
    char buf[256];

    for (const Read& read : kReads) {
        int size = sizeof buf;
        if (read.call(handle, &size, buf) != kPrnNoError) {
            std::fprintf(stderr, "bench: %s failed\n", read.name);
            return 2;
        }
        const std::string value(buf);
        FloorTable floor;
        const int floorHandle = floor.Add(MakeFloorPrinter("data.MediaName.xml:lang.en.1", value));

        auto libraryCall = [&] {
            int s = sizeof buf;
            read.call(handle, &s, buf);
        };
        auto floorCall = [&] {
            int s = sizeof buf;
            floor.Get(floorHandle, "data.MediaName.xml:lang.en.1", &s, buf);
        };

        if (UnderValgrind()) {
            libraryCall();  // the documents are fresh from here on
            CountStart();
            for (int i = 0; i < kCountedCalls; ++i) libraryCall();
            CountEnd((std::string("library ") + read.name).c_str());
            floorCall();
            CountStart();
            for (int i = 0; i < kCountedCalls; ++i) floorCall();
            CountEnd((std::string("floor ") + read.name).c_str());
            continue;
        }

        std::vector<double> library, floorTimes;
        for (int batch = 0; batch < kBatches; ++batch) {
            libraryCall();  // downloads again when the documents have aged
            library.push_back(BatchNanos(kBatchCalls, libraryCall) / kBatchCalls);
            floorTimes.push_back(BatchNanos(kBatchCalls, floorCall) / kBatchCalls);
        }
        PrintFigure(read.name, Median(library), Median(floorTimes), "ns/call", read.goal);
    }
    if (UnderValgrind()) std::printf("instruction counts: %d calls per counted stretch\n", kCountedCalls);
    return 0;
}

}  // namespace bench
