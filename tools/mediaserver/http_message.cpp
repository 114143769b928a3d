#include "http_message.h"

#include "text_bytes.h"

#include <cstdio>

namespace mediaserver {

const std::string* HttpRequest::Header(const std::string& name) const {
    const std::string wanted = ToLowerAscii(name);
    for (const auto& h : headers) {
        if (ToLowerAscii(h.first) == wanted) return &h.second;
    }
    return nullptr;
}

static std::string StripCr(const std::string& line) {
    if (!line.empty() && line.back() == '\r') return line.substr(0, line.size() - 1);
    return line;
}

bool ParseRequestHead(HttpRequest& request) {
    const std::string& head = request.head;
    std::size_t lineEnd = head.find('\n');
    if (lineEnd == std::string::npos) return false;
    const std::string requestLine = StripCr(head.substr(0, lineEnd));
    std::size_t sp1 = requestLine.find(' ');
    std::size_t sp2 = sp1 == std::string::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || sp1 == 0 || sp2 == sp1 + 1) return false;
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    request.version = requestLine.substr(sp2 + 1);
    if (request.version.compare(0, 5, "HTTP/") != 0) return false;
    std::size_t q = request.target.find('?');
    request.path = request.target.substr(0, q);
    request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);

    request.headers.clear();
    std::size_t pos = lineEnd + 1;
    while (pos < head.size()) {
        std::size_t end = head.find('\n', pos);
        if (end == std::string::npos) end = head.size();
        const std::string line = StripCr(head.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) break;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        request.headers.emplace_back(line.substr(0, colon), TrimSpaces(line.substr(colon + 1)));
    }
    return true;
}

std::map<std::string, std::string> ParseQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos <= query.size() && !query.empty()) {
        std::size_t end = query.find('&', pos);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(pos, end - pos);
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            out.emplace(pair.substr(0, eq), eq == std::string::npos ? std::string() : pair.substr(eq + 1));
        }
        pos = end + 1;
    }
    return out;
}

std::string ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

std::string BuildReply(int status, const std::string& contentType, const std::string& body,
                       const std::vector<std::string>& extraHeaders, const std::string& reason) {
    std::string out =
        "HTTP/1.1 " + std::to_string(status) + " " + (reason.empty() ? ReasonPhrase(status) : reason) + "\r\n";
    if (!contentType.empty()) out += "Content-Type: " + contentType + "\r\n";
    for (const auto& h : extraHeaders) out += h + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

ReplyPlan MakeReply(int status, const std::string& contentType, const std::string& body,
                    const std::vector<std::string>& extraHeaders) {
    ReplyPlan plan;
    plan.bytes = BuildReply(status, contentType, body, extraHeaders);
    return plan;
}

std::string ChunkBody(const std::string& body, std::size_t chunkSize) {
    std::string out;
    for (std::size_t pos = 0; pos < body.size(); pos += chunkSize) {
        const std::string chunk = body.substr(pos, chunkSize);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        out += size;
        out += chunk;
        out += "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

static std::string BoundaryOf(const std::string& contentType) {
    const std::string lower = ToLowerAscii(contentType);
    if (lower.compare(0, 19, "multipart/form-data") != 0) return std::string();
    std::size_t pos = lower.find("boundary=");
    if (pos == std::string::npos) return std::string();
    std::string boundary = contentType.substr(pos + 9);
    if (!boundary.empty() && boundary[0] == '"') {
        std::size_t close = boundary.find('"', 1);
        return close == std::string::npos ? std::string() : boundary.substr(1, close - 1);
    }
    std::size_t end = boundary.find_first_of("; \t");
    return boundary.substr(0, end);
}

bool FindMultipartFile(const std::string& contentType, const std::string& body, std::string& content) {
    const std::string boundary = BoundaryOf(contentType);
    if (boundary.empty()) return false;
    const std::string delimiter = "--" + boundary;
    std::size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        std::size_t afterDelimiter = pos + delimiter.size();
        if (body.compare(afterDelimiter, 2, "--") == 0) return false;  // close delimiter
        std::size_t headStart = body.find("\r\n", afterDelimiter);
        if (headStart == std::string::npos) return false;
        headStart += 2;
        std::size_t headEnd = body.find("\r\n\r\n", headStart);
        if (headEnd == std::string::npos) return false;
        const std::string partHead = ToLowerAscii(body.substr(headStart, headEnd - headStart));
        std::size_t dataStart = headEnd + 4;
        std::size_t next = body.find("\r\n" + delimiter, dataStart);
        if (next == std::string::npos) return false;
        if (partHead.find("content-disposition:") != std::string::npos &&
            partHead.find("name=\"file\"") != std::string::npos) {
            content = body.substr(dataStart, next - dataStart);
            return true;
        }
        pos = next + 2;
    }
    return false;
}

}  // namespace mediaserver
