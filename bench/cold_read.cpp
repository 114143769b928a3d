// A cold read through the C interface: ORL_GetMPSData when both the media
// list (about 11 KB) and the bank document (about 10 KB) have aged, so two
// fresh GETs and two parses.  Beside it, the same two exchanges made by a
// plain socket client that sends the library's own request bytes and parses
// the bodies the same way, and (when built with libcurl) by libcurl with a
// fresh handle per GET.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#ifdef ORL_BENCH_HAVE_CURL
#  include <curl/curl.h>
#endif

#include "ORL_MDL.h"
#include "bench/bench_support.h"
#include "bench/figures.h"

namespace bench {
namespace {

const int kSamples = 15;                       // a multiple of the number of contenders
const std::chrono::milliseconds kAgeing(520);  // past the documents' 500 ms

int DataRead(int handle) {
    char buf[256];
    int size = sizeof buf;
    return ORL_GetMPSData(handle, 1, 1, 204, &size, buf, "en");
}

// The body of a 200 reply parsed as the library parses it; false otherwise.
bool ParseReply(const std::string& reply) {
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos || reply.compare(0, 12, "HTTP/1.1 200") != 0) return false;
    std::istringstream body(reply.substr(headEnd + 4));
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(
        body, tree, boost::property_tree::xml_parser::trim_whitespace | boost::property_tree::xml_parser::no_comments);
    return !tree.empty();
}

// One exchange on a new connection: the request bytes out, the reply read
// until the server closes.
std::string RawExchange(int port, const std::string& request) {
    std::string reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return reply;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            reply.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

#ifdef ORL_BENCH_HAVE_CURL
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One GET with a fresh easy handle; the reply rebuilt as status line, blank
// line and body so that ParseReply reads it.
std::string CurlExchange(const std::string& url, const std::vector<std::string>& headers) {
    std::string body;
    CURL* curl = curl_easy_init();
    if (!curl) return body;
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return (status == 200 ? "HTTP/1.1 200 OK\r\n\r\n" : "HTTP/1.1 500 x\r\n\r\n") + body;
}

// The library's header lines other than Host, for libcurl to send as well.
std::vector<std::string> HeaderLines(const std::string& head) {
    std::vector<std::string> lines;
    std::istringstream in(head);
    std::string line;
    std::getline(in, line);  // request line
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.compare(0, 5, "Host:") == 0) continue;
        while (line.back() == ' ') line.pop_back();
        if (line.back() == ':') line.back() = ';';  // libcurl's spelling of a header with no value
        lines.push_back(line);
    }
    return lines;
}
#endif

}  // namespace

int ColdRead() {
    orltest::MediaServer server;
    UseLargeDocuments(server);
    const int handle = OpenSerial(orltest::kSerialA);
    server.ClearLog();
    const int first = DataRead(handle);
    if (first != kPrnNoError) {
        std::fprintf(stderr, "bench: cold read failed with %d\n", first);
        return 2;
    }
    // The library's own two requests, byte for byte.
    const std::vector<orltest::LoggedRequest> log = server.RequestLog();
    if (log.size() != 2) {
        std::fprintf(stderr, "bench: expected 2 requests, saw %zu\n", log.size());
        return 2;
    }
    const int port = server.HttpPort();

    std::vector<double> library, raw;
#ifdef ORL_BENCH_HAVE_CURL
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::vector<double> curl;
#endif
    bool ok = true;
    const auto libraryRead = [&] { library.push_back(BatchNanos(1, [&] { DataRead(handle); })); };
    const auto rawRead = [&] {
        raw.push_back(BatchNanos(1, [&] {
            for (const orltest::LoggedRequest& request : log)
                ok = ParseReply(RawExchange(port, request.head + request.body)) && ok;
        }));
    };
#ifdef ORL_BENCH_HAVE_CURL
    const auto curlRead = [&] {
        curl.push_back(BatchNanos(1, [&] {
            for (const orltest::LoggedRequest& request : log)
                ok = ParseReply(CurlExchange("http://127.0.0.1:" + std::to_string(port) + request.target,
                                             HeaderLines(request.head))) &&
                     ok;
        }));
    };
    const std::vector<std::function<void()>> contenders{libraryRead, rawRead, curlRead};
#else
    const std::vector<std::function<void()>> contenders{libraryRead, rawRead};
#endif
    // Each sample waits until the documents have aged, then runs every
    // contender once, the first place taken in turn, so that none is always
    // the one that runs right after the sleep.
    for (int sample = 0; sample < kSamples; ++sample) {
        std::this_thread::sleep_for(kAgeing);
        for (std::size_t i = 0; i < contenders.size(); ++i)
            contenders[(static_cast<std::size_t>(sample) + i) % contenders.size()]();
        if (!ok) {
            std::fprintf(stderr, "bench: a floor exchange failed\n");
            return 2;
        }
    }
    PrintFigure("cold read vs raw socket + same parse", Median(library) / 1000, Median(raw) / 1000, "us", "<= 1.3x");
#ifdef ORL_BENCH_HAVE_CURL
    PrintFigure("cold read vs libcurl, fresh handle per GET", Median(library) / 1000, Median(curl) / 1000, "us",
                "< 1x");
    curl_global_cleanup();
#endif
    return 0;
}

}  // namespace bench
