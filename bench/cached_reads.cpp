// Cached text reads through the C interface (documents within their 500 ms
// life, logging off) beside the floor of any such read: a handle-table
// mutex, a shared_ptr copy, an object mutex, a std::map find and the copy
// out into the caller's buffer.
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

namespace bench {
namespace {

const int kBatchCalls = 2000;  // one batch stays well inside a document's 500 ms
const int kBatches = 41;
const int kCountedCalls = 500;  // per instruction count

// The floor: what every cached read has to do at least.
struct FloorPrinter {
    std::mutex mutex;
    std::map<std::string, std::string> values;
};

class FloorTable {
public:
    int Add(std::shared_ptr<FloorPrinter> printer) {
        std::lock_guard<std::mutex> lock(mutex_);
        printers_.push_back(std::move(printer));
        return static_cast<int>(printers_.size());
    }

    int Get(int handle, const std::string& key, int* size, char* buf) {
        std::shared_ptr<FloorPrinter> printer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (handle < 1 || handle > static_cast<int>(printers_.size())) return kPrnErrorHandleNotFound;
            printer = printers_[handle - 1];
        }
        std::string value;
        {
            std::lock_guard<std::mutex> lock(printer->mutex);
            const auto it = printer->values.find(key);
            if (it == printer->values.end()) return kPrnErrorRequestFailed;
            value = it->second;
        }
        const int n = static_cast<int>(value.size());
        if (n >= *size) {
            *size = n + 1;
            return kPrnErrorBufferTooSmall;
        }
        std::memcpy(buf, value.c_str(), value.size() + 1);
        return kPrnNoError;
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<FloorPrinter>> printers_;
};

// A floor printer holding the values a media cache holds after a burst of
// lookups, value among them under key.
std::shared_ptr<FloorPrinter> MakeFloorPrinter(const std::string& key, const std::string& value) {
    std::shared_ptr<FloorPrinter> printer = std::make_shared<FloorPrinter>();
    const char* const paths[] = {"data.ID",
                                 "data.cpsName",
                                 "data.allPmi",
                                 "data.version",
                                 "data.TimeStamp",
                                 "data.Manufacturer",
                                 "data.SpecialUse.Type",
                                 "data.ModeInfo.Pass",
                                 "data.ModeInfo.ColorNum",
                                 "data.ModeInfo.Resolution.H"};
    for (const char* path : paths) printer->values[path] = "some value";
    printer->values[key] = value;
    return printer;
}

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
