#pragma once
// HTTP/1.1 requests as the stand-in receives them, and the replies it plans.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mediaserver {

struct HttpRequest {
    std::string peer;       // "address:port" of the client
    std::string head;       // request line and header lines as received, through the blank line
    std::string body;       // body bytes as received
    bool complete = false;  // false: the connection ended before the request was whole
    // When it was logged (whole, or cut off), in microseconds on the monotonic
    // clock; only the differences between requests mean anything.
    long long receivedUs = 0;

    // Filled by ParseRequestHead.
    std::string method;
    std::string target;  // as sent
    std::string version;
    std::string path;                                          // target before the first '?'
    std::string query;                                         // target after the first '?'
    std::vector<std::pair<std::string, std::string>> headers;  // name, trimmed value

    // Value of the first header of that name (case-insensitive), or null.
    const std::string* Header(const std::string& name) const;
};

// Splits head into request line and header lines.  False when the request
// line is not "METHOD TARGET HTTP/x" or a header line has no colon.
bool ParseRequestHead(HttpRequest& request);

// "a=1&b=2" into a map; a key without '=' gets ""; the first of repeated keys
// counts.  Nothing is percent-decoded.
std::map<std::string, std::string> ParseQuery(const std::string& query);

// What the server does with one connection once the request is read.
struct ReplyPlan {
    enum Action {
        kSend,   // send bytes (in pieces), then close
        kHang,   // send nothing and keep the connection open until the client leaves
        kClose,  // close at once without answering
    };
    Action action = kSend;
    std::string bytes;
    std::vector<std::size_t> pieces;  // piece sizes in order; the rest goes last
    int delayMs = 0;                  // before the first piece
    int pauseMs = 0;                  // between pieces
    // After the bytes, chunks of a chunked body without end, until the
    // client leaves (or kEndlessLimitBytes / kEndlessLimitMs have passed).
    bool endless = false;
};

inline constexpr unsigned long long kEndlessLimitBytes = 16ull << 30;
inline constexpr int kEndlessLimitMs = 120000;

std::string ReasonPhrase(int status);

// A complete reply: status line, Content-Type (when not empty), the extra
// header lines, Content-Length, "Connection: close", blank line, body.
std::string BuildReply(int status, const std::string& contentType, const std::string& body,
                       const std::vector<std::string>& extraHeaders = {}, const std::string& reason = "");
ReplyPlan MakeReply(int status, const std::string& contentType, const std::string& body,
                    const std::vector<std::string>& extraHeaders = {});

// body as a chunked transfer coding with chunks of chunkSize bytes (> 0),
// ended by the zero-size chunk.
std::string ChunkBody(const std::string& body, std::size_t chunkSize);

// The content of the form-data part named "file" of a multipart/form-data
// body.  False when the content type names no boundary or there is no such part.
bool FindMultipartFile(const std::string& contentType, const std::string& body, std::string& content);

}  // namespace mediaserver
