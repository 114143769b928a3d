#include "control_api.h"

#include "text_bytes.h"

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace mediaserver {

namespace {

// Typed access to the optional members of one command.  Each getter leaves
// its output alone when the member is absent and returns false (with error
// set) when it has the wrong type.
class Args {
public:
    explicit Args(const picojson::object& o) : o_(o) {}

    bool Has(const std::string& key) const { return o_.count(key) != 0; }

    bool Text(const std::string& key, std::string& out) {
        auto it = o_.find(key);
        if (it == o_.end()) return true;
        if (!it->second.is<std::string>()) return Fail("\"" + key + "\" must be a string");
        out = it->second.get<std::string>();
        return true;
    }

    // "key" as text or "key_hex" as hexadecimal bytes.
    bool Bytes(const std::string& key, std::string& out, bool* present = nullptr) {
        if (present) *present = Has(key) || Has(key + "_hex");
        if (!Text(key, out)) return false;
        std::string hex;
        if (!Has(key + "_hex")) return true;
        if (!Text(key + "_hex", hex)) return false;
        if (!FromHex(hex, out)) return Fail("\"" + key + "_hex\" must be hexadecimal digits");
        return true;
    }

    bool Int(const std::string& key, long long& out, long long min, long long max) {
        auto it = o_.find(key);
        if (it == o_.end()) return true;
        if (!it->second.is<double>()) return Fail("\"" + key + "\" must be a number");
        double v = it->second.get<double>();
        if (std::floor(v) != v || v < static_cast<double>(min) || v > static_cast<double>(max)) {
            return Fail("\"" + key + "\" is out of range");
        }
        out = static_cast<long long>(v);
        return true;
    }

    bool Int(const std::string& key, int& out, int min = -1000000000, int max = 1000000000) {
        long long v = out;
        if (!Int(key, v, min, max)) return false;
        out = static_cast<int>(v);
        return true;
    }

    bool Bool(const std::string& key, bool& out) {
        auto it = o_.find(key);
        if (it == o_.end()) return true;
        if (!it->second.is<bool>()) return Fail("\"" + key + "\" must be true or false");
        out = it->second.get<bool>();
        return true;
    }

    bool Sizes(const std::string& key, std::vector<std::size_t>& out) {
        auto it = o_.find(key);
        if (it == o_.end()) return true;
        if (!it->second.is<picojson::array>()) return Fail("\"" + key + "\" must be an array of numbers");
        out.clear();
        for (const auto& v : it->second.get<picojson::array>()) {
            if (!v.is<double>() || v.get<double>() < 0 || v.get<double>() > 1e9) {
                return Fail("\"" + key + "\" must be an array of sizes");
            }
            out.push_back(static_cast<std::size_t>(v.get<double>()));
        }
        return true;
    }

    bool Texts(const std::string& key, std::vector<std::string>& out) {
        auto it = o_.find(key);
        if (it == o_.end()) return true;
        if (!it->second.is<picojson::array>()) return Fail("\"" + key + "\" must be an array of strings");
        out.clear();
        for (const auto& v : it->second.get<picojson::array>()) {
            if (!v.is<std::string>()) return Fail("\"" + key + "\" must be an array of strings");
            out.push_back(v.get<std::string>());
        }
        return true;
    }

    bool Fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }

    std::string error;

private:
    const picojson::object& o_;
};

picojson::value Str(const std::string& s) { return picojson::value(s); }
picojson::value Num(double d) { return picojson::value(d); }

ReplyPlan JsonReply(int status, const picojson::object& o) {
    return MakeReply(status, "application/json", picojson::value(o).serialize() + "\n");
}

}  // namespace

ReplyPlan ControlApi::Handle(const HttpRequest& request) {
    picojson::object reply;
    std::string error;
    picojson::value command;
    if (request.method != "POST") {
        error = "send commands as POST with a JSON object body";
    } else if (!picojson::parse(command, request.body).empty() || !command.is<picojson::object>()) {
        error = "the body must be a JSON object";
    } else {
        error = Run(command.get<picojson::object>(), reply);
    }
    if (!error.empty()) {
        picojson::object failure;
        failure["ok"] = picojson::value(false);
        failure["error"] = Str(error);
        return JsonReply(400, failure);
    }
    reply["ok"] = picojson::value(true);
    return JsonReply(200, reply);
}

std::string ControlApi::Run(const picojson::object& command, picojson::object& reply) {
    Args args(command);
    std::string cmd;
    if (!args.Text("cmd", cmd)) return args.error;
    if (cmd == "ping") {
        reply["http"] = Num(httpPort_);
        reply["control"] = Num(controlPort_);
        return "";
    }
    if (cmd == "log") return Log(reply);
    if (cmd == "clear_log") {
        state_.requests.clear();
        state_.datagrams.clear();
        return "";
    }
    if (cmd == "override") return Override(command);
    if (cmd == "clear_overrides") {
        state_.overrides.clear();
        return "";
    }
    if (cmd == "set_attributes") return SetAttributes(command);
    if (cmd == "set_document") return SetDocument(command);
    if (cmd == "notify") return Notify(command);
    if (cmd == "notify_raw") return NotifyRaw(command);
    if (cmd == "notify_flood") return NotifyFlood(command, reply);
    if (cmd == "set_discovery") return SetDiscovery(command);
    if (cmd == "lock_open" || cmd == "lock_wait" || cmd == "lock_release" || cmd == "lock_close") {
        return Lock(cmd, command);
    }
    if (cmd == "reset_discovery") {
        state_.discovery = DiscoveryScript();
        return "";
    }
    if (cmd == "shutdown") {
        // Stop once this reply has had time to go out.
        auto timer = std::make_shared<boost::asio::steady_timer>(io_, std::chrono::milliseconds(100));
        boost::asio::io_context& io = io_;
        timer->async_wait([timer, &io](const boost::system::error_code&) { io.stop(); });
        return "";
    }
    return cmd.empty() ? "missing \"cmd\"" : "unknown command \"" + cmd + "\"";
}

std::string ControlApi::Log(picojson::object& reply) {
    picojson::array requests;
    for (const auto& r : state_.requests) {
        picojson::object o;
        o["peer"] = Str(r.peer);
        o["method"] = Str(r.method);
        o["target"] = Str(r.target);
        o["path"] = Str(r.path);
        o["query"] = Str(r.query);
        o["head_hex"] = Str(ToHex(r.head));
        o["body_hex"] = Str(ToHex(r.body));
        o["body_length"] = Num(static_cast<double>(r.body.size()));
        o["complete"] = picojson::value(r.complete);
        o["received_us"] = Num(static_cast<double>(r.receivedUs));
        requests.push_back(picojson::value(o));
    }
    picojson::array datagrams;
    for (const auto& d : state_.datagrams) {
        picojson::object o;
        o["peer"] = Str(d.peer);
        o["data_hex"] = Str(ToHex(d.data));
        datagrams.push_back(picojson::value(o));
    }
    reply["requests"] = picojson::value(requests);
    reply["discovery"] = picojson::value(datagrams);
    return "";
}

std::string ControlApi::Override(const picojson::object& command) {
    Args args(command);
    RouteOverride o;
    std::string action = "reply";
    long long chunkSize = 0, pieceSize = 0, deep = 0, bodySize = 0;
    std::string raw, query;
    bool hasRaw = false;
    if (!args.Text("path", o.path) || !args.Text("method", o.method) || !args.Text("query", query) ||
        !args.Int("times", o.times, 0) || !args.Text("action", action) || !args.Int("status", o.status, 0, 999) ||
        !args.Text("reason", o.reason) || !args.Texts("headers", o.headers) || !args.Bytes("body", o.body) ||
        !args.Bytes("raw", raw, &hasRaw) || !args.Int("chunk_size", chunkSize, 0, 1 << 30) ||
        !args.Int("delay_ms", o.delayMs, 0) || !args.Sizes("split", o.split) ||
        !args.Int("piece_size", pieceSize, 0, 1 << 30) || !args.Int("pause_ms", o.pauseMs, 0) ||
        !args.Int("deep", deep, 0, 10000000) || !args.Int("body_size", bodySize, 0, 1LL << 30) ||
        !args.Bool("endless", o.endless)) {
        return args.error;
    }
    if (o.path.empty()) return "override needs a \"path\"";
    if (args.Has("query")) o.query = query;
    if (hasRaw) o.raw = raw;
    o.chunkSize = static_cast<std::size_t>(chunkSize);
    o.pieceSize = static_cast<std::size_t>(pieceSize);
    o.deepLevels = static_cast<std::size_t>(deep);
    o.bodySize = static_cast<std::size_t>(bodySize);
    if (action == "reply") {
        o.action = ReplyPlan::kSend;
    } else if (action == "hang") {
        o.action = ReplyPlan::kHang;
    } else if (action == "close") {
        o.action = ReplyPlan::kClose;
    } else {
        return "\"action\" must be reply, hang or close";
    }
    state_.overrides.push_back(o);
    return "";
}

std::string ControlApi::SetAttributes(const picojson::object& command) {
    Args args(command);
    std::string serial;
    long long word = -1;
    if (!args.Text("serial", serial) || !args.Int("word", word, 0, 4294967295LL)) return args.error;
    if (word < 0) return "set_attributes needs a \"word\"";
    Printer* printer = store_.FindPrinter(serial);
    if (!printer) return "no printer \"" + serial + "\"";
    printer->attributes = static_cast<unsigned int>(word);
    return "";
}

std::string ControlApi::Lock(const std::string& cmd, const picojson::object& command) {
    Args args(command);
    std::string serial;
    int slots = 1;
    if (!args.Text("serial", serial) || !args.Int("slots", slots, 1, 1000)) return args.error;
    if (serial.empty()) return cmd + " needs a \"serial\"";
    if (cmd == "lock_open") return locks_.Open(serial);
    if (cmd == "lock_wait") return locks_.Wait(serial, slots);
    if (cmd == "lock_release") return locks_.Release(serial, slots);
    return locks_.Close(serial);
}

std::string ControlApi::SetDocument(const picojson::object& command) {
    Args args(command);
    std::string serial, parseId, doc, name, content;
    int bank = 0, pmi = 0, type = 0;
    bool remove = false, hasContent = false;
    if (!args.Text("serial", serial) || !args.Text("parse_id", parseId) || !args.Text("doc", doc) ||
        !args.Int("bank", bank) || !args.Int("pmi", pmi) || !args.Int("profile_type", type) ||
        !args.Text("name", name) || !args.Bytes("content", content, &hasContent) || !args.Bool("remove", remove)) {
        return args.error;
    }
    if (!remove && !hasContent) return "set_document needs \"content\" (or \"content_hex\") or \"remove\"";
    if (name.find_first_of(" \r\n") != std::string::npos) return "\"name\" must not hold blanks or line ends";
    MediaSet* set = nullptr;
    if (!serial.empty()) {
        Printer* printer = store_.FindPrinter(serial);
        if (!printer) return "no printer \"" + serial + "\"";
        set = &printer->media;
    } else {
        set = store_.FindParsed(parseId);
        if (!set) return "no printer \"serial\" or parse id \"parse_id\" given that exists";
    }
    if (doc == "list") {
        if (remove) {
            set->list = boost::none;
        } else {
            set->list = content;
        }
    } else if (doc == "media" || doc == "mecha") {
        auto& docs = doc == "media" ? set->media : set->mecha;
        if (remove) {
            docs.erase(bank);
        } else {
            docs[bank] = content;
        }
    } else if (doc == "icc") {
        const auto key = std::make_tuple(bank, pmi, type);
        if (remove) {
            set->icc.erase(key);
        } else {
            set->icc[key] = IccProfile{name, content};
        }
    } else {
        return "\"doc\" must be list, media, mecha or icc";
    }
    auto notify = command.find("notify");
    if (notify == command.end()) return "";
    if (!notify->second.is<picojson::object>()) return "\"notify\" must be an object";
    picojson::object n = notify->second.get<picojson::object>();
    if (!n.count("serial")) n["serial"] = Str(serial);
    return Notify(n);
}

std::string ControlApi::Notify(const picojson::object& command) {
    Args args(command);
    std::string serial, updated, bank;
    if (!args.Text("serial", serial) || !args.Text("updatedMediaNo", updated)) return args.error;
    auto it = command.find("currentBankNo");
    if (it != command.end()) {
        if (it->second.is<std::string>()) {
            bank = it->second.get<std::string>();
        } else if (it->second.is<double>()) {
            bank = it->second.to_str();
        } else {
            return "\"currentBankNo\" must be a string or a number";
        }
    }
    const std::string xml =
        NotificationXml(serial, args.Has("updatedMediaNo") ? &updated : nullptr, it != command.end() ? &bank : nullptr);
    std::string error;
    if (!notifier_.Send(xml, error)) return "cannot send the notification: " + error;
    return "";
}

std::string ControlApi::NotifyRaw(const picojson::object& command) {
    Args args(command);
    std::string payload;
    bool present = false;
    if (!args.Bytes("payload", payload, &present)) return args.error;
    if (!present) return "notify_raw needs \"payload\" or \"payload_hex\"";
    std::string error;
    if (!notifier_.Send(payload, error)) return "cannot send the notification: " + error;
    return "";
}

std::string ControlApi::NotifyFlood(const picojson::object& command, picojson::object& reply) {
    // Bounded in count and in time, so that no script floods for long.
    const int kMaxCount = 5000000;
    const auto kMaxDuration = std::chrono::seconds(8);
    Args args(command);
    std::vector<std::string> payloads;
    int count = 0;
    int intervalUs = 0;
    if (!args.Texts("payloads", payloads) || !args.Int("count", count, 1, kMaxCount) ||
        !args.Int("interval_us", intervalUs, 0, 1000000))
        return args.error;
    if (payloads.empty() || count == 0) return "notify_flood needs \"payloads\" and a \"count\"";
    const auto until = std::chrono::steady_clock::now() + kMaxDuration;
    int sent = 0;
    std::string error;
    for (; sent < count; ++sent) {
        if ((sent & 1023) == 0 && std::chrono::steady_clock::now() > until) break;
        if (!notifier_.Send(payloads[static_cast<std::size_t>(sent) % payloads.size()], error))
            return "cannot send the notification: " + error;
        if (intervalUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(intervalUs));
    }
    reply["sent"] = Num(sent);
    return "";
}

std::string ControlApi::SetDiscovery(const picojson::object& command) {
    Args args(command);
    DiscoveryScript script;
    std::string mode = "normal";
    long long port = -1;
    if (!args.Text("reply", mode) || !args.Text("xqd", script.version) || !args.Bool("omit_xqd", script.omitVersion) ||
        !args.Int("port", port, -(1LL << 40), 1LL << 40) || !args.Bytes("raw", script.raw) ||
        !args.Int("delay_ms", script.delayMs, 0)) {
        return args.error;
    }
    if (args.Has("port")) script.port = port;
    if (mode == "normal") {
        script.mode = DiscoveryScript::kNormal;
    } else if (mode == "raw") {
        script.mode = DiscoveryScript::kRaw;
    } else if (mode == "none") {
        script.mode = DiscoveryScript::kNone;
    } else {
        return "\"reply\" must be normal, raw or none";
    }
    state_.discovery = script;
    return "";
}

}  // namespace mediaserver
