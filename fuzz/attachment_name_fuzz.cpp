// The attachment file name read from a reply's header text.
#include <string>

#include "fuzz_target.h"
#include "net/http_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string headers(reinterpret_cast<const char*>(data), size);
    std::string name = "unchanged";
    HttpReceiver receiver;
    if (receiver.GetAttachmentFileName(headers, name) != 0 && name != "unchanged") __builtin_trap();
    if (name.find('\n') != std::string::npos) __builtin_trap();  // a name never spans lines
    return 0;
}

std::vector<std::string> GeneratedInputs() {
    return {std::string(100000, 'a') + "\r\nContent-Disposition: attachment; filename=" + std::string(100000, 'n')};
}
