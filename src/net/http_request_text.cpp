#include "net/http_request_text.h"

#include "net/access_token.h"
#include "net/rest_api.h"

namespace http_detail {

namespace {
const char kUserAgentLine[] = "User-Agent: TVC/1.0\r\n";
const char kTokenHeader[] = "X-KorvanSetupAgent-Token: ";
}  // namespace

std::string QueryText(const std::map<std::string, std::string>& query) {
    std::string text;
    for (const auto& pair : query) {
        text += text.empty() ? "?" : "&";
        text += pair.first;
        text += "=";
        text += pair.second;
    }
    return text;
}

std::string GetRequestText(const std::string& host, const std::string& path, const std::string& queryText) {
    std::string text;
    text += "GET " + path + queryText + " HTTP/1.1\r\n";
    text += "Host: " + host + "\r\n";
    text += "Accept: */*\r\n";
    text += kUserAgentLine;
    text += kTokenHeader + AccessToken() + "\r\n";
    text += "Connection: close\r\n";
    text += "\r\n";
    return text;
}

std::string FormDataName(const std::string& name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        switch (c) {
            case '"':
                escaped += "%22";
                break;
            case '\r':
                escaped += "%0D";
                break;
            case '\n':
                escaped += "%0A";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string MultipartHead(const std::map<std::string, std::string>& fields, const std::string& fileName) {
    const std::string delimiter = std::string("--") + kMultipartBoundary + "\r\n";
    std::string head;
    for (const auto& field : fields) {
        head += delimiter;
        head += "Content-Disposition: form-data; name=\"";
        head += field.first;
        head += "\"\r\n\r\n";
        head += field.second;
        head += "\r\n";
    }
    head += delimiter;
    head += "Content-Disposition: form-data; name=\"file\"; filename=\"";
    head += FormDataName(fileName);
    head += "\"\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    head += "\r\n";
    return head;
}

std::string MultipartTail() { return std::string("\r\n--") + kMultipartBoundary + "--\r\n\r\n"; }

std::string PostHeaderText(const std::string& host, int port, std::uint64_t contentLength) {
    std::string text;
    text += "POST " + kServerParsePath + " HTTP/1.1\r\n";
    text += "Host: " + host + ":" + std::to_string(port) + "\r\n";
    text += "Accept: */*\r\n";
    text += "Connection: Keep-alive\r\n";
    text += "Keep-alive: 60\r\n";
    text += kUserAgentLine;
    text += kTokenHeader + AccessToken() + "\r\n";
    text += std::string("Content-Type: multipart/form-data; boundary=") + kMultipartBoundary + "\r\n";
    text += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    text += "\r\n";
    return text;
}

}  // namespace http_detail
