// The judging of the server's discovery reply and of its printer list.  The
// first byte chooses what the rest is: a discovery reply, or a printer list
// searched by IP, queue name or serial.
#include <stdexcept>
#include <string>

#include "fuzz_target.h"
#include "printer/printer_info.h"
#include "printer/server_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int choice = data[0] % 4;
    if (choice == 3) {
        int port = 0;
        try {
            printer::JudgeDiscoveryReply("{\"XQD\":\"1.1.0\"}", text, "127.0.0.1", &port);
        } catch (const std::invalid_argument&) {
            // a version part that cannot be compared: the open's -9999
        }
        return 0;
    }
    PrinterInfo info;
    if (printer::FindPrinterRecord(text, "VX2400117", choice, info) &&
        info.serial.find_first_of("\r\n /?#%") != std::string::npos)
        __builtin_trap();  // such a serial must never reach a request
    return 0;
}

std::vector<std::string> GeneratedInputs() {
    std::string deep = "\x02{\"printers\":[";
    for (int i = 0; i < 100000; ++i) deep += "[";
    return {deep};
}
