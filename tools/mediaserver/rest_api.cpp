/*
 * Answers the HTTP requests for printer data and uploaded packages. Handle first lets a scripted
 * reply from state_ take the request, then checks the token, then passes it to Route, which picks
 * by path. Printer paths and parse ids both lead to Media, which serves documents from whichever
 * MediaSet it is given. Upload is where parse ids come from, so a package has to be posted before
 * its documents can be asked for. Failures become a JSON object with an error text.
 */
#include "rest_api.h"

#include "lock_semaphores.h"
#include "package_format.h"
#include "text_bytes.h"

namespace mediaserver {

namespace {

const std::string kPrinters = "/api/v1/printers";
const std::string kParse = "/api/v1/server/parse";
const std::string kTokenHeader = "X-KorvanSetupAgent-Token";

ReplyPlan Error(int status, const std::string& message) {
    return MakeReply(status, "application/json", "{\"error\":\"" + JsonEscape(message) + "\"}");
}

ReplyPlan NotFound(const std::string& what) { return Error(404, what + " not found"); }

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

ReplyPlan RestApi::Handle(const HttpRequest& request) {
    // Comes before the token check, so a scripted reply is given whatever token the request
    // carries.
    if (auto scripted = state_.TakeOverride(request)) return scripted->Plan();
    const std::string* token = request.Header(kTokenHeader);
    if (!token || *token != state_.token) return Error(401, "bad or missing access token");
    return Route(request);
}

// The configured word, with bit 0x10 added while the printer's lock
// semaphore exists.
unsigned int RestApi::AttributeWord(const Printer& printer) const {
    // Tested anew for each request, so the bit follows the lock. A configured 3 reads as 19 while
    // the semaphore exists; a configured word that already has the bit keeps it either way.
    return printer.attributes | (LockExists(printer.serial) ? kAttrLocked : 0u);
}

ReplyPlan RestApi::Route(const HttpRequest& request) {
    const std::string& path = request.path;
    if (path == kPrinters) {
        if (request.method != "GET") return Error(405, "use GET");
        return PrinterList();
    }
    if (path == kParse) {
        if (request.method != "POST") return Error(405, "use POST");
        return Upload(request);
    }
    // The added slash keeps a path such as "/api/v1/printersX" out.
    if (StartsWith(path, kPrinters + "/")) {
        if (request.method != "GET") return Error(405, "use GET");
        const std::string rest = path.substr(kPrinters.size() + 1);
        // "ABC/media" splits at index 3 into serial "ABC" and leaf "media". Splitting at the last
        // slash turns "A/B/media" into serial "A/B", which Load refuses, so it ends as an unknown
        // printer.
        std::size_t slash = rest.rfind('/');
        if (slash == std::string::npos) return NotFound("path");
        const std::string serial = rest.substr(0, slash);
        const std::string leaf = rest.substr(slash + 1);
        if (leaf != "media" && leaf != "attributes") return NotFound("path");
        Printer* printer = store_.FindPrinter(serial);
        if (!printer) return NotFound("printer");
        if (leaf == "attributes") return MakeReply(200, "text/plain", std::to_string(AttributeWord(*printer)));
        return Media(printer->media, request.query);
    }
    if (StartsWith(path, kParse + "/")) {
        if (request.method != "GET") return Error(405, "use GET");
        MediaSet* set = store_.FindParsed(path.substr(kParse.size() + 1));
        if (!set) return NotFound("parse id");
        return Media(*set, request.query);
    }
    return NotFound("path");
}

ReplyPlan RestApi::PrinterList() {
    std::string body = "{\"printers\":[";
    bool first = true;
    // The attribute word is left out here; it has its own path.
    for (const auto& p : store_.Printers()) {
        if (!first) body += ",";
        first = false;
        body += "{\"queueName\":\"" + JsonEscape(p.queueName) + "\",\"IP\":\"" + JsonEscape(p.ip) + "\",\"serial\":\"" +
                JsonEscape(p.serial) + "\",\"modelName\":\"" + JsonEscape(p.modelName) + "\",\"firm\":\"" +
                JsonEscape(p.firm) + "\"}";
    }
    body += "]}";
    return MakeReply(200, "application/json", body);
}

ReplyPlan RestApi::Upload(const HttpRequest& request) {
    const std::string* contentType = request.Header("Content-Type");
    std::string file;
    if (!contentType || !FindMultipartFile(*contentType, request.body, file)) {
        return Error(400, "expected multipart/form-data with a \"file\" part");
    }
    MediaSet set;
    std::string error;
    if (!ParsePackage(file, set, error)) return Error(400, error);
    // Reached only for a package that parsed whole, so a refused upload uses up no id. The first
    // good one gets {"id":1}, to be read at /api/v1/server/parse/1.
    unsigned long long id = store_.AddParsed(std::move(set));
    return MakeReply(200, "application/json", "{\"id\":" + std::to_string(id) + "}");
}

ReplyPlan RestApi::Media(const MediaSet& set, const std::string& queryText) {
    const auto query = ParseQuery(queryText);
    // The pointers lead into query, which lives until the method returns.
    auto get = [&](const char* key) -> const std::string* {
        auto it = query.find(key);
        return it == query.end() ? nullptr : &it->second;
    };
    auto number = [&](const char* key, int& value, bool& present) {
        const std::string* text = get(key);
        present = text != nullptr;
        // A missing key counts as success with value unchanged; present tells the two apart, so a
        // needed number has to be tested for both.
        return !text || ParseInt(*text, value);
    };
    const std::string* type = get("type");
    if (!type) return Error(400, "missing type");
    int bank = 0;
    bool hasBank = false;
    if (!number("bank", bank, hasBank)) return Error(400, "bad bank");
    const std::string xml = "application/xml; charset=utf-8";

    if (*type == "media" || *type == "mecha") {
        const std::string* format = get("format");
        if (format && *format != "xml") return Error(400, "only format=xml is served");
        // Without a bank, type=media means the media list; type=mecha has no such document and
        // gets 400.
        if (*type == "media" && !hasBank) {
            if (!set.list) return NotFound("media list");
            return MakeReply(200, xml, *set.list);
        }
        if (!hasBank) return Error(400, "missing bank");
        const auto& docs = *type == "media" ? set.media : set.mecha;
        auto it = docs.find(bank);
        if (it == docs.end()) return NotFound("bank");
        return MakeReply(200, xml, it->second);
    }
    if (*type == "icc") {
        int pmi = 0, profileType = 0;
        bool hasPmi = false, hasType = false;
        if (!number("pmi", pmi, hasPmi) || !hasPmi) return Error(400, "missing or bad pmi");
        if (!number("profile_type", profileType, hasType) || !hasType) return Error(400, "missing or bad profile_type");
        // Here bank may be left out and is then 0: pmi=1 and profile_type=0 look up (0, 1, 0).
        auto it = set.icc.find(std::make_tuple(bank, pmi, profileType));
        if (it == set.icc.end()) return NotFound("profile");
        std::vector<std::string> headers;
        if (!it->second.name.empty()) headers.push_back("Content-Disposition: attachment; filename=" + it->second.name);
        return MakeReply(200, "application/vnd.iccprofile", it->second.bytes, headers);
    }
    return Error(400, "unknown type");
}

}  // namespace mediaserver
