// Finding the media-settings server by discovery, and finding a printer's
// record in its printer list.
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <picojson.h>

#include "net/discovery_message.h"
#include "net/http_receiver.h"
#include "net/rest_api.h"
#include "net/udp_sender.h"
#include "printer/printer_manager.h"
#include "printer/server_query.h"
#include "util/logger.h"
#include "util/split.h"

namespace {

const char* const kFindServer = "PseudoPrinterManager::findServer";

// A JSON value as judged by its type and members only: the parser's error
// report is not looked at, and what it built before an error is kept.  A
// number beyond the range of a double makes the parser throw; that text
// counts as no JSON at all (a null value, which no caller accepts).
picojson::value ParseJson(const std::string& text) {
    picojson::value value;
    std::string ignored;
    try {
        picojson::parse(value, text.begin(), text.end(), &ignored);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return picojson::value();
    }
    return value;
}

// The record member compared with the key of an open type.
const std::string& KeyMemberFor(int openType) {
    switch (openType) {
        case kOpenTypeIP:
            return kIPKey;
        case kOpenTypeQueueName:
            return kQueueNameKey;
        default:
            return kSerialKey;
    }
}

// Copies a string member; false when it is missing or not a string.
bool CopyString(const picojson::object& record, const std::string& name, std::string& out) {
    const picojson::object::const_iterator it = record.find(name);
    // out is left untouched on failure.
    if (it == record.end() || !it->second.is<std::string>()) return false;
    out = it->second.get<std::string>();
    return true;
}

// True when a serial can stand as one segment of a request path as it is:
// no byte that would end the request line or a header (CR, LF, other
// control bytes), split the line (space) or change the path ('/', '\\',
// '?', '#', '%' and the segments "." and "..").
bool IsPathSegmentSafe(const std::string& serial) {
    if (serial == "." || serial == "..") return false;
    for (const char c : serial) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
        if (c == '/' || c == '\\' || c == '?' || c == '#' || c == '%') return false;
    }
    return true;
}

// A JSON number as a port: its integer part; a number beyond the int range
// (which no port is) gives 0, which no request can reach.
int PortFromNumber(double number) {
    const double whole = std::trunc(number);
    // The test is written as a negated range so that NaN, which fails both comparisons, also gives
    // 0. It must come before the cast, because converting a double outside the int range is
    // undefined. For example, 8080.9 becomes 8080 and 3e9 becomes 0.
    if (!(whole >= static_cast<double>(INT_MIN) && whole <= static_cast<double>(INT_MAX))) return 0;
    return static_cast<int>(whole);
}

}  // namespace

bool printer::JudgeDiscoveryReply(const std::string& request, const std::string& reply,
                                  const std::string& serverAddress, int* serverPort) {
    const picojson::value value = ParseJson(reply);
    if (!value.is<picojson::object>()) {
        ORL_LOG(kFindServer, "error: corrupted reply. request: %s, reply: %s", request.c_str(), reply.c_str());
        return false;
    }
    const picojson::object& object = value.get<picojson::object>();

    const picojson::object::const_iterator version = object.find("XQD");
    if (version != object.end() && version->second.is<std::string>() &&
        CompareVersion(kClientVersion, version->second.get<std::string>()) > 0) {
        ORL_LOG(kFindServer, "error: unsupported server version. request: %s, reply: %s", request.c_str(),
                reply.c_str());
        return false;
    }

    const picojson::object::const_iterator port = object.find("Port");
    if (port != object.end() && port->second.is<double>()) {
        *serverPort = PortFromNumber(port->second.get<double>());
        ORL_LOG(kFindServer, "server found. ip: %s, port: %d", serverAddress.c_str(), *serverPort);
        return true;
    }
    ORL_LOG(kFindServer, "error: corrupted reply. request: %s, reply: %s", request.c_str(), reply.c_str());
    return false;
}

bool printer::FindPrinterRecord(const std::string& body, const std::string& key, int openType, PrinterInfo& info) {
    const picojson::value list = ParseJson(body);
    if (!list.is<picojson::object>()) return false;
    const picojson::object& listObject = list.get<picojson::object>();
    const picojson::object::const_iterator printers = listObject.find(kPrintersKey);
    if (printers == listObject.end() || !printers->second.is<picojson::array>()) return false;

    const std::string& member = KeyMemberFor(openType);
    for (const picojson::value& record : printers->second.get<picojson::array>()) {
        if (!MatchJsonMember(record, member, key)) continue;
        const picojson::object& fields = record.get<picojson::object>();
        if (!CopyString(fields, kQueueNameKey, info.queueName) || !CopyString(fields, kIPKey, info.IP) ||
            !CopyString(fields, kSerialKey, info.serial) || !CopyString(fields, kModelNameKey, info.modelName) ||
            !CopyString(fields, kFirmKey, info.firm))
            return false;
        // The serial goes into every later request path of the printer.
        return IsPathSegmentSafe(info.serial);
    }
    return false;
}

bool PseudoPrinterManager::findServer(const std::string& request, std::string* serverAddress, int* serverPort) {
    std::ostringstream replyStream;
    std::size_t received;
    {
        UDPSender sender;
        received = sender.Send(request, replyStream, *serverAddress);
    }
    const std::string reply = replyStream.str();
    if (received == 0) {
        ORL_LOG(kFindServer, "error: server not found. request: %s, responce: %s", request.c_str(), reply.c_str());
        return false;
    }
    return printer::JudgeDiscoveryReply(request, reply, *serverAddress, serverPort);
}

// On success only the server address and port are filled in; the other members of info keep their
// initial values.
PrinterQueryResult PseudoPrinterManager::QueryServer() {
    PrinterInfo info;
    const std::string request = MakeDiscoveryRequest(nullptr);
    if (!findServer(request, &info.serverAddress, &info.serverPort))
        return PrinterQueryResult(kPrnErrorServerNotFound, info);
    return PrinterQueryResult(kPrnNoError, info);
}

PrinterQueryResult PseudoPrinterManager::QueryPrinter(const std::string& key, int openType) {
    PrinterInfo info;
    const PrinterQueryResult notFound(kPrnErrorServerNotFound, PrinterInfo());

    const std::string request = MakeDiscoveryRequest(&key);
    if (!findServer(request, &info.serverAddress, &info.serverPort)) return notFound;
    // A print queue is local: its printer is asked for at this machine's server.
    if (openType == kOpenTypeQueueName) info.serverAddress = "127.0.0.1";

    std::string headers;
    std::string body;
    HttpReceiver http;
    const int status = http.Get(info.serverAddress, info.serverPort, kPrintersPath,
                                std::map<std::string, std::string>(), headers, body);
    if (status != 200) return notFound;

    if (!printer::FindPrinterRecord(body, key, openType, info)) return notFound;
    return PrinterQueryResult(kPrnNoError, info);
}
