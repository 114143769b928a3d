// A notification datagram as the listener hands it to its callback: the
// payload followed by one NUL.
#include <string>
#include <vector>

#include <boost/asio/ip/udp.hpp>

#include "fuzz_target.h"
#include "net/udp_constants.h"
#include "printer/notification_delivery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kDatagramBufferSize) size = kDatagramBufferSize;  // the listener's buffer
    std::vector<char> datagram(data, data + size);
    datagram.push_back('\0');
    OnNotification(boost::asio::ip::udp::endpoint(), datagram);
    return 0;
}

std::vector<std::string> GeneratedInputs() {
    std::string deep;
    for (int i = 0; i < 340; ++i) deep += "<a>";  // as deep as 1024 bytes allow
    return {deep};
}
