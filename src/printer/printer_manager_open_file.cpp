// Opening a printer from a media package file: the server parses the
// uploaded file and serves it under a parse id, which the new printer keeps
// in place of a serial.
#include "printer/printer_manager.h"

#include <cstdint>
#include <map>
#include <new>
#include <sstream>
#include <string>

#include <picojson.h>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>
#include <boost/system/error_code.hpp>

#include "net/http_receiver.h"
#include "net/rest_api.h"
#include "platform/file_path.h"
#include "printer/path_status.h"
#include "printer/pseudo_printer.h"
#include "util/text_convert.h"

namespace {

const int kHttpOk = 200;

// The client's path (UTF-8, else the file functions' code page) as a
// file-system path, "\" read as a separator, as the upload reads it.
boost::filesystem::path ClientPath(const char* path) {
    return platform::PathFromUtf8(util::WideToUtf8(util::Utf8ToWide(path)));
}

// The parse id of an upload reply body: the number "id" of a JSON object,
// without its fraction, as unsigned decimal text.  False when the body is not
// such an object or the id has no unsigned 64-bit value.  A body with a
// syntax error is refused even when an "id" was read before the error: a
// reply cut inside the digits would name another package.
bool ParseIdFromReply(const std::string& body, std::string& id) {
    picojson::value value;
    std::string syntaxError;
    try {
        picojson::parse(value, body.begin(), body.end(), &syntaxError);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;  // a number beyond the range of a double
    }
    if (!syntaxError.empty() || !value.is<picojson::object>()) return false;

    const picojson::object& reply = value.get<picojson::object>();
    const picojson::object::const_iterator member = reply.find(kIdKey);
    if (member == reply.end() || !member->second.is<double>()) return false;

    const double number = member->second.get<double>();
    const double kLimit = 18446744073709551616.0;  // 2^64
    if (!(number >= 0.0) || !(number < kLimit)) return false;
    id = std::to_string(static_cast<std::uint64_t>(number));
    return true;
}

}  // namespace

int PseudoPrinterManager::OpenFileImpl(const char* path) {
    if (!path) return kPrnErrorBadParam;
    try {
        const boost::filesystem::path file = ClientPath(path);
        boost::filesystem::file_status fileStatus;
        boost::system::error_code error;
        switch (printer::CheckPathStatus(file, fileStatus, error)) {
            case printer::PathState::kMissing:
                return kPrnErrorFileNotFound;
            case printer::PathState::kRefused:
                return kPrnErrorUnexpected;
            case printer::PathState::kExists:
                break;
        }

        // No library lock from here to the append: discovery and upload may
        // take long, and other opens and lookups go on meanwhile.
        const PrinterQueryResult query = QueryServer();
        if (query.result != kPrnNoError) return query.result;
        PrinterInfo info = query.info;

        std::ostringstream headers;
        std::ostringstream body;
        HttpReceiver http;
        const int status = http.PostFile(info.serverAddress, info.serverPort, file,
                                         std::map<std::string, std::string>(), headers, body);
        if (status != kHttpOk) return kPrnErrorMediaList;
        if (!ParseIdFromReply(body.str(), info.id)) return kPrnErrorMediaList;
        info.serial.clear();

        // Created and activated before it enters the table, so no lookup can
        // find it half made.  On failure it is released here, with no lock
        // held, since its last release may stop the listener.
        boost::shared_ptr<PseudoPrinter> printer;
        try {
            printer = boost::make_shared<PseudoPrinter>(info);
            const int activated = printer->Activate();
            if (activated != kPrnNoError) return activated;
        } catch (const std::bad_alloc&) {
            return kPrnErrorNoMemory;
        } catch (...) {
            return kPrnErrorUnexpected;
        }
        return AppendPrinter(printer);
    } catch (const std::bad_alloc&) {
        return kPrnErrorNoMemory;
    } catch (...) {
        return kPrnErrorUnexpected;
    }
}
