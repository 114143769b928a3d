// The child program of the unload tests: loads the library at run time,
// opens two printers, registers receivers (slow ones, one that calls back
// into the library) and ends the process while notifications keep arriving
// and receivers are still running.
//
//   orl_unload_child LIBRARY MODE
//
// MODE: "exit"   return from main with the library loaded;
//       "dlclose" unload the library (dlclose, FreeLibrary), then return from main;
//       "exit-in-receiver" a receiver calls exit() itself;
//       "stuck"  as "exit", with one receiver that never returns;
//       "calls-at-exit" as "exit", with a receiver that is running when main
//                returns and then looks values up through the library while
//                the exit waits for it.
// Exit status: 0 when the process ended cleanly; 2 no notification came;
// 3 the library or a printer could not be opened; 4 a call back into the
// library gave a wrong result; 5 a lookup made during the exit gave another
// answer than before it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ORL_MDL.h"
#include "support/shared_library.h"

namespace {

typedef int (*OpenFn)(const char*, int);
typedef int (*AddReceiverFn)(int, ReceiverFunc, void*);
typedef int (*GetMPSDataFn)(int, int, int, int, int*, char*, const char*);
typedef int (*GetMPSListFn)(int, int, int*, char*, const char*);

AddReceiverFn gAddReceiver = nullptr;
GetMPSDataFn gGetMPSData = nullptr;
GetMPSListFn gGetMPSList = nullptr;
std::atomic<int> gDelivered{0};
std::atomic<int> gWrong{0};
// Plain values only: they stay readable by receivers while exit() runs.
enum Mode { kExit, kDlclose, kExitInReceiver, kStuck, kCallsAtExit };
std::atomic<int> gMode{kExit};
// Mode "calls-at-exit": the answers read before the exit, and the hand-over
// between main and the receiver that looks them up again.
char gExpectedData[256];
char gExpectedList[256];
std::atomic<bool> gInside{false};
std::atomic<bool> gExiting{false};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SlowReceiver(int, int, const char*, void*) {
    const int n = ++gDelivered;
    if (gMode.load() == kExitInReceiver && n == 6) std::exit(0);
    Pause(20);
}

// Registers itself again: the library answers that it is there already.
void CallingReceiver(int handle, int, const char* xml, void* context) {
    if (xml == nullptr || gAddReceiver(handle, &CallingReceiver, context) != kPrnErrorAlreadyExists) ++gWrong;
}

void StuckReceiver(int, int, const char*, void*) {
    for (;;) Pause(1000);
}

// A data and a list value of the sample printer, as the library answers now.
bool LookUp(int handle, char* data, char* list) {
    int size = 256;
    if (gGetMPSData(handle, 1, 1, 204, &size, data, nullptr) != kPrnNoError) return false;
    size = 256;
    return gGetMPSList(handle, 4, &size, list, "de") == kPrnNoError;
}

// Its first call waits until main has returned, then (with the documents
// gone stale, so that the lookups send requests) asks again.
void LookupReceiver(int handle, int, const char*, void*) {
    if (gInside.exchange(true)) return;
    while (!gExiting.load()) Pause(1);
    Pause(600);
    char data[256] = "";
    char list[256] = "";
    if (!LookUp(handle, data, list) || std::strcmp(data, gExpectedData) != 0 || std::strcmp(list, gExpectedList) != 0) {
        std::fprintf(stderr, "lookup during exit: \"%s\" \"%s\"\n", data, list);
        std::_Exit(5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orl_unload_child LIBRARY MODE\n");
        return 64;
    }
    const std::string mode = argv[2];
    if (mode == "exit") {
        gMode = kExit;
    } else if (mode == "dlclose") {
        gMode = kDlclose;
    } else if (mode == "exit-in-receiver") {
        gMode = kExitInReceiver;
    } else if (mode == "stuck") {
        gMode = kStuck;
    } else if (mode == "calls-at-exit") {
        gMode = kCallsAtExit;
    } else {
        std::fprintf(stderr, "unknown mode %s\n", argv[2]);
        return 64;
    }
    // Still loaded at exit (except in the unload mode): the process ends with
    // the library in use.
    orltest::SharedLibrary loaded(argv[1]);
    orltest::SharedLibrary* library = &loaded;
    if (!library->Loaded()) {
        std::fprintf(stderr, "load: %s\n", library->Error().c_str());
        return 3;
    }
    const OpenFn open = reinterpret_cast<OpenFn>(library->Symbol("ORL_Open"));
    gAddReceiver = reinterpret_cast<AddReceiverFn>(library->Symbol("ORL_AddReceiver"));
    gGetMPSData = reinterpret_cast<GetMPSDataFn>(library->Symbol("ORL_GetMPSData"));
    gGetMPSList = reinterpret_cast<GetMPSListFn>(library->Symbol("ORL_GetMPSList"));
    if (open == nullptr || gAddReceiver == nullptr || gGetMPSData == nullptr || gGetMPSList == nullptr) return 3;

    const int a = open("VX2400117", kOpenTypeSerial);
    const int b = open("VX1600388", kOpenTypeSerial);
    if (a <= 0 || b <= 0) {
        std::fprintf(stderr, "open: %d %d\n", a, b);
        return 3;
    }
    int context = 0;
    if (gAddReceiver(a, &SlowReceiver, &context) != kPrnNoError ||
        gAddReceiver(a, &CallingReceiver, &context) != kPrnNoError ||
        gAddReceiver(b, &SlowReceiver, nullptr) != kPrnNoError)
        return 3;
    if (gMode.load() == kStuck && gAddReceiver(b, &StuckReceiver, nullptr) != kPrnNoError) return 3;
    if (gMode.load() == kCallsAtExit &&
        (!LookUp(a, gExpectedData, gExpectedList) || gAddReceiver(a, &LookupReceiver, nullptr) != kPrnNoError))
        return 3;

    for (int waited = 0; gDelivered.load() < 5; waited += 5) {
        if (waited >= 10000) return 2;
        Pause(5);
    }
    if (gWrong.load() != 0) return 4;
    if (gMode.load() == kExitInReceiver) {
        for (;;) Pause(1000);  // a receiver ends the process
    }
    if (gMode.load() == kCallsAtExit) {
        for (int waited = 0; !gInside.load(); waited += 5) {
            if (waited >= 10000) return 2;
            Pause(5);
        }
        gExiting = true;  // the receiver now waits for the exit to begin
    }
    if (gMode.load() == kDlclose && !library->Unload()) {
        std::fprintf(stderr, "unload: %s\n", library->Error().c_str());
        return 3;
    }
    return 0;
}
