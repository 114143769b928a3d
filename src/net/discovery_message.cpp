// The discovery wire format: the request text, the version order and the
// JSON member test used to judge replies and printer records.
#include "net/discovery_message.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <picojson.h>

#include "util/int_text.h"
#include "util/split.h"

const std::string kClientVersion = "1.1.0";

namespace {

// A version part as a decimal int; a part that is not one ends the comparison.
int ReadVersionPart(const std::string& part) {
    int value = 0;
    if (!util::ParseStrictInt(part, value)) throw std::invalid_argument("version part is not a number: " + part);
    return value;
}

}  // namespace

std::string EscapeJsonString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string MakeDiscoveryRequest(const std::string* key) {
    std::string request = "{\"XQD\":\"" + kClientVersion + "\"";
    if (key) request += ",\"PRN\":\"" + EscapeJsonString(*key) + "\"";
    request += "}";
    return request;
}

int CompareVersion(const std::string& a, const std::string& b) {
    std::vector<std::string> partsA;
    std::vector<std::string> partsB;
    util::Split(a, '.', partsA);
    util::Split(b, '.', partsB);
    const std::size_t shared = partsA.size() < partsB.size() ? partsA.size() : partsB.size();
    for (std::size_t i = 0; i < shared; ++i) {
        const int numberA = ReadVersionPart(partsA[i]);
        const int numberB = ReadVersionPart(partsB[i]);
        if (numberA != numberB) return numberA > numberB ? 1 : -1;
    }
    if (partsA.size() == partsB.size()) return 0;
    return partsA.size() > partsB.size() ? 1 : -1;
}

bool MatchJsonMember(const picojson::value& record, const std::string& name, const std::string& expected) {
    if (!record.is<picojson::object>()) return false;
    const picojson::object& object = record.get<picojson::object>();
    const picojson::object::const_iterator it = object.find(name);
    if (it == object.end() || !it->second.is<std::string>()) return false;
    return it->second.get<std::string>() == expected;
}
