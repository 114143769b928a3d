#pragma once
// The request texts that HttpReceiver sends.  Internal to the net folder
// (and its tests).
#include <cstdint>
#include <map>
#include <string>

// Boundary of every multipart upload; the file's bytes are not searched for it.
inline constexpr char kMultipartBoundary[] = "----------0123456789";

namespace http_detail {

// "?k1=v1&k2=v2" in ascending key order, keys and values unescaped; "" for an
// empty map.
std::string QueryText(const std::map<std::string, std::string>& query);

// The whole GET request: request line with path and query text, Host (without
// port), Accept, User-Agent, the token header, "Connection: close", blank line.
std::string GetRequestText(const std::string& host, const std::string& path, const std::string& queryText);

// A name as it may stand between the quotes of a Content-Disposition
// parameter: '"', CR and LF become %22, %0D and %0A (as browsers send form
// data); every other byte is unchanged.
std::string FormDataName(const std::string& name);

// The multipart body up to the file's bytes: one part per field (map order),
// then the header lines of the part named "file" with the given file name
// (through FormDataName).
std::string MultipartHead(const std::map<std::string, std::string>& fields, const std::string& fileName);

// The 30 bytes after the file's bytes: CR LF, close delimiter, CR LF, CR LF.
std::string MultipartTail();

// The POST header block (Host with port, keep-alive, token, multipart
// content type, Content-Length), ending with the blank line.
std::string PostHeaderText(const std::string& host, int port, std::uint64_t contentLength);

}  // namespace http_detail
