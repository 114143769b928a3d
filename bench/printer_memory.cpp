// Heap held per open printer: the bytes in use (mallinfo2) after opening
// printers from the sample package, without documents and then with the
// media list and one bank document read.
#include <malloc.h>

#include <cstdio>
#include <vector>

#include "ORL_MDL.h"
#include "bench/bench_support.h"
#include "bench/figures.h"

namespace bench {
namespace {

const int kPrinters = 20;

double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

}  // namespace

int PrinterMemory() {
    orltest::MediaServer server;
    OpenPackage();  // the one-time start-up and the listener are not counted
    const double before = HeapInUse();
    std::vector<int> handles;
    for (int i = 0; i < kPrinters; ++i) handles.push_back(OpenPackage());
    const double opened = HeapInUse();
    char buf[256];
    for (int handle : handles) {
        int size = sizeof buf;
        if (ORL_GetMPSData(handle, 1, 1, 204, &size, buf, "en") != kPrnNoError) return 2;
    }
    const double read = HeapInUse();
    PrintValue("heap per open printer", (opened - before) / kPrinters, "bytes");
    PrintValue("heap per printer with list + 1 bank read", (read - before) / kPrinters, "bytes");
    return 0;
}

}  // namespace bench
