// The cached ORL_GetMPSData with logging on (an entry and an exit line per
// call, each flushed), beside the floor read followed by the same two lines
// formatted with snprintf and written with fwrite and fflush.  Logging is
// decided at the first open of a process, so this figure runs in a process
// of its own, with the log folder below a temporary system drive.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "ORL_MDL.h"
#include "bench/bench_support.h"
#include "bench/figures.h"
#include "bench/read_floor.h"

namespace bench {
namespace {

const int kBatchCalls = 200;
const int kBatches = 41;
const char kKey[] = "data.MediaName.xml:lang.en.1";

// Removes the temporary drive when the figure ends.
struct TemporaryDrive {
    boost::filesystem::path root =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("orl-bench-%%%%%%%%");
    ~TemporaryDrive() {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(root, ignored);
    }
};

}  // namespace

int LoggedReads() {
    TemporaryDrive drive;
    boost::filesystem::create_directories(drive.root / "Korvan" / "vorn-api-log");
    ::setenv("ORL_MDL_SYSTEM_DRIVE", drive.root.string().c_str(), 1);

    orltest::MediaServer server;
    UseLargeDocuments(server);
    const int handle = OpenSerial(orltest::kSerialA);
    char buf[256];
    int size = sizeof buf;
    if (ORL_GetMPSData(handle, 1, 1, 204, &size, buf, "en") != kPrnNoError) return 2;
    FloorTable floor;
    const int floorHandle = floor.Add(MakeFloorPrinter(kKey, buf));
    std::FILE* floorLog = std::fopen((drive.root / "floor.log").string().c_str(), "ab");
    if (!floorLog) return 2;

    auto libraryCall = [&] {
        int s = sizeof buf;
        ORL_GetMPSData(handle, 1, 1, 204, &s, buf, "en");
    };
    auto floorCall = [&] {
        int s = sizeof buf;
        char line[512];
        int n = std::snprintf(line, sizeof line,
                              "2026/01/01 00:00:00\tORL_GetMPSData:1\thandle %d, bank #%d, pmi %d, MPSDataID %d, buf "
                              "%p, buf %p, lang %s\r\n",
                              floorHandle, 1, 1, 204, static_cast<void*>(&s), static_cast<void*>(buf), "en");
        std::fwrite(line, 1, static_cast<std::size_t>(n), floorLog);
        std::fflush(floorLog);
        const int rc = floor.Get(floorHandle, kKey, &s, buf);
        n = std::snprintf(line, sizeof line, "2026/01/01 00:00:00\tORL_GetMPSData:2\tresult: %d\r\n", rc);
        std::fwrite(line, 1, static_cast<std::size_t>(n), floorLog);
        std::fflush(floorLog);
    };

    std::vector<double> library, floorTimes;
    for (int batch = 0; batch < kBatches; ++batch) {
        libraryCall();  // downloads again when the documents have aged
        library.push_back(BatchNanos(kBatchCalls, libraryCall) / kBatchCalls);
        floorTimes.push_back(BatchNanos(kBatchCalls, floorCall) / kBatchCalls);
    }
    std::fclose(floorLog);
    PrintFigure("cached ORL_GetMPSData, logging on", Median(library), Median(floorTimes), "ns/call", "");
    return 0;
}

}  // namespace bench
