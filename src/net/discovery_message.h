#pragma once
// The discovery wire format: what the library sends to find the server and
// how it reads what comes back.
#include <string>

namespace picojson {
class value;
}

// The protocol version sent in every discovery request, and the lowest
// server version accepted.
extern const std::string kClientVersion;

// Order of protocol versions: 1 when a is the higher, -1 when b is, 0 when
// equal.  Throws std::invalid_argument when a part that must be compared is
// not a decimal int.
int CompareVersion(const std::string& a, const std::string& b);

// The text of a discovery request: {"XQD":"1.1.0"}, with "PRN" set to the key
// when one is given.
std::string MakeDiscoveryRequest(const std::string* key);

// The contents of a JSON string for text: '"' and '\' escaped, every byte
// below 0x20 as \u00XX, every other byte unchanged.
std::string EscapeJsonString(const std::string& text);

// True when record is a JSON object whose member name is a string equal to expected.
bool MatchJsonMember(const picojson::value& record, const std::string& name, const std::string& expected);
