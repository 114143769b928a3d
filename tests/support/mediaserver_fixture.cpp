#include "support/mediaserver_fixture.h"

#include <gtest/gtest.h>

#include <picojson.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orltest {

const char* const kSerialA = "VX2400117";
const char* const kSerialB = "VX1600388";

namespace {

// Writes two lowercase digits for each byte, high half first: 0xC3 gives 12 and 3, so "c3".
std::string ToHex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned because a plain char may be negative from 0x80 on, and the
    // shift would then index outside the digits.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Reverses ToHex and also takes uppercase digits: "4f" is 4 * 16 + 15 = 79, the letter O. Empty
// text gives empty bytes; an odd length or any other character throws.
std::string FromHex(const std::string& hex) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error("mediaserver: bad hex in control reply");
    };
    if (hex.size() % 2) throw std::runtime_error("mediaserver: bad hex in control reply");
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
    return out;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// "\r" counts as blank because header lines are cut at "\n" and keep it at their end.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    // Blank text has to leave here, since substr throws for a start of npos.
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A missing member and one that is not a string both read as empty text. The result refers into o
// or to the static string, so it must not outlive o.
const std::string& Member(const picojson::object& o, const char* key) {
    static const std::string empty;
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : empty;
}

// Throws instead of returning an empty array, so a malformed reply cannot pass for an empty log.
const picojson::array& ArrayMember(const picojson::object& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->second.is<picojson::array>()) {
        throw std::runtime_error(std::string("mediaserver: control reply lacks \"") + key + "\"");
    }
    return it->second.get<picojson::array>();
}

// JSON numbers are doubles here, which hold whole numbers exactly up to 2 to the power of 53.
picojson::value Num(double d) { return picojson::value(d); }
picojson::value Str(const std::string& s) { return picojson::value(s); }

const char* DocName(DocumentRef::Kind kind) {
    switch (kind) {
        case DocumentRef::kMediaList:
            return "list";
        case DocumentRef::kBankMedia:
            return "media";
        case DocumentRef::kBankMecha:
            return "mecha";
        case DocumentRef::kIcc:
            return "icc";
    }
    return "list";
}

// Builds the part shared by setting, removing and changing a document; the callers add the
// content, the remove flag or the notification. A serial takes precedence, and the parse id is
// sent only when the serial is empty.
picojson::object DocumentCommand(const DocumentRef& doc) {
    picojson::object o;
    o["cmd"] = Str("set_document");
    if (!doc.serial.empty()) {
        o["serial"] = Str(doc.serial);
    } else {
        o["parse_id"] = Str(doc.parseId);
    }
    o["doc"] = Str(DocName(doc.kind));
    o["bank"] = Num(doc.bank);
    o["pmi"] = Num(doc.pmi);
    o["profile_type"] = Num(doc.profileType);
    if (!doc.iccName.empty()) o["name"] = Str(doc.iccName);
    return o;
}

// A member that is not set is left out, while one set to empty text is still sent. There is no
// "cmd" here, so the result can be nested in another command or become one itself.
picojson::object NotificationMembers(const Notification& n) {
    picojson::object o;
    o["serial"] = Str(n.serial);
    if (n.updatedMediaNo) o["updatedMediaNo"] = Str(*n.updatedMediaNo);
    if (n.currentBankNo) o["currentBankNo"] = Str(*n.currentBankNo);
    return o;
}

std::string Serialize(const picojson::object& o) { return picojson::value(o).serialize(); }

}  // namespace

std::string SampleDataDir() { return std::string(ORL_SOURCE_DIR) + "/tools/mediaserver/data"; }

std::string SamplePackagePath() { return SampleDataDir() + "/packages/sample.orlpkg"; }

std::string ReadSampleFile(const std::string& relativePath) {
    const std::string path = SampleDataDir() + "/" + relativePath;
    // Binary mode keeps the bytes as they are; text mode on Windows would change line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read sample file " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Returns the first header of that name, compared without regard to case. An absent header and an
// empty one both give empty text; HasHeader tells them apart.
std::string LoggedRequest::Header(const std::string& name) const {
    const std::string wanted = Lower(name);
    std::size_t pos = head.find('\n');  // skip the request line
    // pos is the newline before the line to read. The size check ends the loop after a final
    // newline, where no line follows.
    while (pos != std::string::npos && pos + 1 < head.size()) {
        std::size_t end = head.find('\n', pos + 1);
        // In "GET / HTTP/1.1\r\nHost: a\r\n" the newlines are at 15 and 24, so 8 characters from
        // 16 on give "Host: a\r". The colon is at 4, and trimming the rest leaves "a".
        const std::string line = head.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == wanted) return Trim(line.substr(colon + 1));
        pos = end;
    }
    return std::string();
}

bool LoggedRequest::HasHeader(const std::string& name) const {
    // The colon is part of the text compared, so "Content" does not match a "Content-Length" line.
    const std::string wanted = Lower(name) + ":";
    std::size_t pos = head.find('\n');
    while (pos != std::string::npos && pos + 1 < head.size()) {
        if (Lower(head.substr(pos + 1, wanted.size())) == wanted) return true;
        pos = head.find('\n', pos + 1);
    }
    return false;
}

DocumentRef DocumentRef::MediaList(const std::string& serial) {
    DocumentRef d;
    d.kind = kMediaList;
    d.serial = serial;
    return d;
}

DocumentRef DocumentRef::BankMedia(const std::string& serial, int bank) {
    DocumentRef d = MediaList(serial);
    // BankMedia starts from MediaList, which has set its own kind, so the kind must be set after
    // that call. BankMecha and Icc build on BankMedia in the same way.
    d.kind = kBankMedia;
    d.bank = bank;
    return d;
}

DocumentRef DocumentRef::BankMecha(const std::string& serial, int bank) {
    DocumentRef d = BankMedia(serial, bank);
    d.kind = kBankMecha;
    return d;
}

DocumentRef DocumentRef::Icc(const std::string& serial, int bank, int pmi, int profileType, const std::string& name) {
    DocumentRef d = BankMedia(serial, bank);
    d.kind = kIcc;
    d.pmi = pmi;
    d.profileType = profileType;
    d.iccName = name;
    return d;
}

// Sets only the media number, so the current bank is absent from the message; CurrentBank does the
// reverse.
Notification Notification::UpdatedMedia(const std::string& serial, const std::string& no) {
    Notification n;
    n.serial = serial;
    n.updatedMediaNo = no;
    return n;
}

Notification Notification::CurrentBank(const std::string& serial, const std::string& bank) {
    Notification n;
    n.serial = serial;
    n.currentBankNo = bank;
    return n;
}

MediaServer::MediaServer(const MediaServerOptions& options) { Start(options); }

// A server that ends badly is reported here even if the test never called Stop.
MediaServer::~MediaServer() { Stop(); }

void MediaServer::Start(const MediaServerOptions& options) {
    ChildOptions child;
    child.program = ORL_MEDIASERVER_PATH;
    // An empty path must not reach ChildProcess, which would take it to mean this test program and
    // start the tests again.
    if (child.program.empty()) throw std::runtime_error("mediaserver: orl_mediaserver was not built");
    // Port 0 lets the system choose free ports, so servers running side by side do not collide.
    // The last flag is what makes closing the input in Stop end the program.
    child.args = {"--data",
                  options.dataDir.empty() ? SampleDataDir() : options.dataDir,
                  "--http-port",
                  "0",
                  "--control-port",
                  "0",
                  "--stop-at-end-of-input"};
    if (!options.discovery) child.args.push_back("--no-discovery");
    child.args.insert(child.args.end(), options.extraArgs.begin(), options.extraArgs.end());
    // Without a token in the options, the child sees whatever this process's environment holds.
    if (options.token) child.env.emplace_back("ORL_MDL_TOKEN", *options.token);
    child_.reset(new ChildProcess(child));

    // Wait for "READY http=<port> control=<port>".
    const std::string line = child_->ReadLine(10000);
    int http = 0, control = 0;
    // Both numbers must be read: "READY http=50123 control=50124" gives 2. If the program ends
    // early or 10 s pass, the line is empty or cut short and the start fails.
    if (std::sscanf(line.c_str(), "READY http=%d control=%d", &http, &control) != 2) {
        // The destructor does not run when the constructor throws, so the child is ended here.
        Stop();
        throw std::runtime_error("mediaserver: orl_mediaserver did not get ready (output: \"" + line + "\")");
    }
    // The ports are stored only after a good ready line. Stop judges the exit status only when
    // httpPort_ is not zero.
    httpPort_ = http;
    controlPort_ = control;
}

void MediaServer::Stop() {
    // With no child left, as after Kill or an earlier Stop, there is nothing to end or report.
    if (!child_) return;
    // The end of its standard input stops it.
    child_->CloseInput();
    int status = 0;
    // The server gets 5 s to finish by itself, then is killed and given 10 s more, so a hanging
    // server delays the test but cannot block it for good.
    if (!child_->WaitFor(5000, &status)) {
        child_->Kill();
        ADD_FAILURE() << "orl_mediaserver did not stop at the end of its input within 5 s"
                      << (child_->WaitFor(10000, &status) ? "" : ", nor within 10 s of being killed");
    } else if (httpPort_ != 0 && status != 0) {
        // A crash or a sanitizer report shows as an unclean end.
        ADD_FAILURE() << "orl_mediaserver ended uncleanly (exit status " << status << ")";
    }
    child_.reset();
}

std::unique_ptr<MediaServer> MediaServer::Attach(int httpPort, int controlPort) {
    return std::unique_ptr<MediaServer>(new MediaServer(httpPort, controlPort));
}

// Ends the server without its normal shutdown. The exit status is not judged, unlike in Stop,
// because a killed process never ends with 0.
void MediaServer::Kill() {
    if (!child_) return;
    child_->Kill();
    int status = 0;
    if (!child_->WaitFor(10000, &status)) ADD_FAILURE() << "orl_mediaserver did not end within 10 s of being killed";
    child_.reset();
}

// Returns -1 both when there is no child and when the time runs out. The child object is kept, so
// a later Stop still checks how the process ended.
int MediaServer::WaitForExit(int timeoutMs) {
    int status = -1;
    return child_ && child_->WaitFor(timeoutMs, &status) ? status : -1;
}

// Sends one command and returns the JSON body of the reply. Transport errors, a malformed reply
// and a refusal by the server all throw std::runtime_error.
std::string MediaServer::Control(const std::string& jsonCommand) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    std::string reply;
    try {
        socket.connect(
            asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(controlPort_)));
        const std::string request =
            "POST /control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
            std::to_string(jsonCommand.size()) + "\r\nConnection: close\r\n\r\n" + jsonCommand;
        // The reply is read to the end of the connection; one that does not
        // come within 10 s fails the command instead of hanging the test.
        boost::system::error_code ec = asio::error::timed_out;
        // Until a handler stores another result, ec says timed out, so reaching the time limit
        // needs no separate test. The read starts only once the whole request is written.
        asio::async_write(socket, asio::buffer(request), [&](const boost::system::error_code& written, std::size_t) {
            if (written) {
                ec = written;
                return;
            }
            asio::async_read(socket, asio::dynamic_buffer(reply),
                             [&](const boost::system::error_code& read, std::size_t) { ec = read; });
        });
        // The handlers run inside this call on this thread, so they can refer to the local
        // variables without locking.
        io.run_for(std::chrono::seconds(10));
        // The request asks the server to close the connection, so end of file is how a complete
        // read finishes. Anything else is a failure.
        if (ec != asio::error::eof) throw boost::system::system_error(ec);
    } catch (const boost::system::system_error& e) {
        throw std::runtime_error(std::string("mediaserver: control request failed: ") + e.what());
    }
    // The body starts 4 characters after this position, past the blank line. The HTTP status is
    // not examined; the "ok" member decides.
    std::size_t bodyStart = reply.find("\r\n\r\n");
    if (bodyStart == std::string::npos) throw std::runtime_error("mediaserver: bad control reply");
    const std::string body = reply.substr(bodyStart + 4);
    picojson::value v;
    picojson::parse(v, body);
    if (!v.is<picojson::object>()) throw std::runtime_error("mediaserver: bad control reply: " + body);
    const picojson::object& o = v.get<picojson::object>();
    auto ok = o.find("ok");
    // Only a boolean true counts as success; a missing member or a value such as 1 is a failure.
    if (ok == o.end() || !ok->second.is<bool>() || !ok->second.get<bool>()) {
        // The command is cut to 200 characters because hex content can make it very long.
        throw std::runtime_error("mediaserver: control command " + jsonCommand.substr(0, 200) +
                                 " failed: " + Member(o, "error"));
    }
    return body;
}

std::vector<LoggedRequest> MediaServer::RequestLog() {
    picojson::value v;
    // The result can be used as an object without a check because Control has already refused any
    // other reply.
    picojson::parse(v, Control("{\"cmd\":\"log\"}"));
    std::vector<LoggedRequest> out;
    for (const auto& e : ArrayMember(v.get<picojson::object>(), "requests")) {
        if (!e.is<picojson::object>()) continue;
        const picojson::object& o = e.get<picojson::object>();
        LoggedRequest r;
        r.peer = Member(o, "peer");
        r.method = Member(o, "method");
        r.target = Member(o, "target");
        r.path = Member(o, "path");
        r.query = Member(o, "query");
        r.head = FromHex(Member(o, "head_hex"));
        r.body = FromHex(Member(o, "body_hex"));
        auto complete = o.find("complete");
        // A missing or non-boolean member means that the request is not complete.
        r.complete = complete != o.end() && complete->second.is<bool>() && complete->second.get<bool>();
        // Without a numeric time, r.received keeps its initial value.
        auto received = o.find("received_us");
        if (received != o.end() && received->second.is<double>())
            r.received = std::chrono::microseconds(static_cast<long long>(received->second.get<double>()));
        out.push_back(r);
    }
    return out;
}

// Sends the same command as RequestLog but reads the other list in the reply.
std::vector<LoggedDatagram> MediaServer::DiscoveryLog() {
    picojson::value v;
    picojson::parse(v, Control("{\"cmd\":\"log\"}"));
    std::vector<LoggedDatagram> out;
    for (const auto& e : ArrayMember(v.get<picojson::object>(), "discovery")) {
        if (!e.is<picojson::object>()) continue;
        const picojson::object& o = e.get<picojson::object>();
        out.push_back(LoggedDatagram{Member(o, "peer"), FromHex(Member(o, "data_hex"))});
    }
    return out;
}

void MediaServer::ClearLog() { Control("{\"cmd\":\"clear_log\"}"); }

// Members that are not set are left out of the command. The query is optional in its own right, so
// an empty query is sent as such and differs from none.
void MediaServer::OverrideRoute(const std::string& path, const RouteReply& reply) {
    picojson::object o;
    o["cmd"] = Str("override");
    o["path"] = Str(path);
    if (!reply.method.empty()) o["method"] = Str(reply.method);
    if (reply.query) o["query"] = Str(*reply.query);
    o["times"] = Num(reply.times);
    o["action"] = Str(reply.action == RouteReply::kHang    ? "hang"
                      : reply.action == RouteReply::kClose ? "close"
                                                           : "reply");
    o["status"] = Num(reply.status);
    if (!reply.reason.empty()) o["reason"] = Str(reply.reason);
    picojson::array headers;
    for (const auto& h : reply.headers) headers.push_back(Str(h));
    o["headers"] = picojson::value(headers);
    // Body and raw reply go as hex because a test may want bytes that are not valid text.
    o["body_hex"] = Str(ToHex(reply.body));
    if (reply.raw) o["raw_hex"] = Str(ToHex(*reply.raw));
    o["chunk_size"] = Num(static_cast<double>(reply.chunkSize));
    o["delay_ms"] = Num(reply.delayMs);
    picojson::array split;
    for (std::size_t s : reply.split) split.push_back(Num(static_cast<double>(s)));
    o["split"] = picojson::value(split);
    o["piece_size"] = Num(static_cast<double>(reply.pieceSize));
    o["pause_ms"] = Num(reply.pauseMs);
    // Zero means not asked for in this and the next member, so only positive values are sent.
    if (reply.deepLevels > 0) o["deep"] = Num(static_cast<double>(reply.deepLevels));
    if (reply.bodySize > 0) o["body_size"] = Num(static_cast<double>(reply.bodySize));
    if (reply.endless) o["endless"] = picojson::value(true);
    Control(Serialize(o));
}

void MediaServer::ClearOverrides() { Control("{\"cmd\":\"clear_overrides\"}"); }

void MediaServer::SetAttributes(const std::string& serial, unsigned int word) {
    picojson::object o;
    o["cmd"] = Str("set_attributes");
    o["serial"] = Str(serial);
    // The largest 32-bit word, 4294967295, still fits a double exactly.
    o["word"] = Num(word);
    Control(Serialize(o));
}

namespace {
picojson::object LockCommand(const char* cmd, const std::string& serial) {
    picojson::object o;
    o["cmd"] = picojson::value(std::string(cmd));
    o["serial"] = picojson::value(serial);
    return o;
}
}  // namespace

void MediaServer::OpenLock(const std::string& serial) { Control(Serialize(LockCommand("lock_open", serial))); }

// The server must answer within the 10 s that Control allows; a wait for slots that takes longer
// throws.
void MediaServer::TakeLockSlots(const std::string& serial, int slots) {
    picojson::object o = LockCommand("lock_wait", serial);
    o["slots"] = Num(slots);
    Control(Serialize(o));
}

void MediaServer::ReleaseLockSlots(const std::string& serial, int slots) {
    picojson::object o = LockCommand("lock_release", serial);
    o["slots"] = Num(slots);
    Control(Serialize(o));
}

void MediaServer::CloseLock(const std::string& serial) { Control(Serialize(LockCommand("lock_close", serial))); }

// Content may be any bytes: "A\n" is sent as "410a". Empty content sends an empty string, which is
// not the same command as RemoveDocument.
void MediaServer::SetDocument(const DocumentRef& doc, const std::string& content) {
    picojson::object o = DocumentCommand(doc);
    o["content_hex"] = Str(ToHex(content));
    Control(Serialize(o));
}

void MediaServer::RemoveDocument(const DocumentRef& doc) {
    picojson::object o = DocumentCommand(doc);
    o["remove"] = picojson::value(true);
    Control(Serialize(o));
}

// Both parts go in one command, so the test leaves no gap of its own between the change and its
// notification.
void MediaServer::ChangeDocumentAndNotify(const DocumentRef& doc, const std::string& content,
                                          const Notification& notification) {
    picojson::object o = DocumentCommand(doc);
    o["content_hex"] = Str(ToHex(content));
    o["notify"] = picojson::value(NotificationMembers(notification));
    Control(Serialize(o));
}

void MediaServer::SendNotification(const Notification& notification) {
    picojson::object o = NotificationMembers(notification);
    o["cmd"] = Str("notify");
    Control(Serialize(o));
}

// Sends the payload as hex and without building JSON from it, so malformed messages can be tried
// too.
void MediaServer::SendRawNotification(const std::string& bytes) {
    picojson::object o;
    o["cmd"] = Str("notify_raw");
    o["payload_hex"] = Str(ToHex(bytes));
    Control(Serialize(o));
}

// Payloads travel as JSON strings, not hex, so they must be text. The result is the number the
// server reports as sent, not the number asked for, and the reply must arrive within Control's 10
// s.
long MediaServer::FloodNotifications(const std::vector<std::string>& payloads, long count, int intervalUs) {
    picojson::object o;
    o["cmd"] = Str("notify_flood");
    picojson::array texts;
    for (const std::string& p : payloads) texts.push_back(Str(p));
    o["payloads"] = picojson::value(texts);
    o["count"] = Num(static_cast<double>(count));
    if (intervalUs > 0) o["interval_us"] = Num(intervalUs);
    picojson::value reply;
    const std::string text = Control(Serialize(o));
    picojson::parse(reply, text);
    // The object check comes first because looking up a key needs an object. A missing key gives a
    // null value, which fails the number test.
    if (!reply.is<picojson::object>() || !reply.get("sent").is<double>())
        throw std::runtime_error("notify_flood: no count in " + text);
    return static_cast<long>(reply.get("sent").get<double>());
}

// Version, raw bytes and delay are sent in every mode, the port only when it is set.
void MediaServer::SetDiscoveryReply(const DiscoveryReply& reply) {
    picojson::object o;
    o["cmd"] = Str("set_discovery");
    o["reply"] = Str(reply.mode == DiscoveryReply::kRaw    ? "raw"
                     : reply.mode == DiscoveryReply::kNone ? "none"
                                                           : "normal");
    o["xqd"] = Str(reply.version);
    o["omit_xqd"] = picojson::value(reply.omitVersion);
    if (reply.port) o["port"] = Num(static_cast<double>(*reply.port));
    o["raw_hex"] = Str(ToHex(reply.raw));
    o["delay_ms"] = Num(reply.delayMs);
    Control(Serialize(o));
}

}  // namespace orltest
