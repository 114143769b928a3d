#include "net/http_exchange.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>

#include "platform/socket.h"

namespace http_detail {

namespace {

using Clock = std::chrono::steady_clock;
using boost::asio::ip::tcp;

const int kSendFailed = 503;
const int kBadStatusLine = 400;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The next line from pos, up to an LF (dropped; a CR before it stays).  The
// last line may lack its LF.  False when no data is left.
bool NextLine(const std::string& data, std::size_t& pos, std::string_view& line) {
    if (pos >= data.size()) return false;
    std::size_t lf = data.find('\n', pos);
    std::size_t end = lf == std::string::npos ? data.size() : lf;
    line = std::string_view(data).substr(pos, end - pos);
    pos = lf == std::string::npos ? data.size() : lf + 1;
    return true;
}

// Splits a header line into its field name (before the first colon) and its
// trimmed value.  False for a line without a colon.
bool SplitHeader(std::string_view line, std::string_view& name, std::string_view& value) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    name = line.substr(0, colon);
    value = Trim(line.substr(colon + 1));
    return true;
}

bool IsChunkedHeader(std::string_view line) {
    std::string_view name, value;
    return SplitHeader(line, name, value) && EqualsNoCase(name, "Transfer-Encoding") && EqualsNoCase(value, "chunked");
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The chunk size at the start of a chunk-size line: white space skipped, an
// optional 0x prefix, hex digits up to the first other character.  False when
// the line does not begin with a hex number or the size exceeds 32 bits.
bool ParseChunkSize(std::string_view line, std::uint32_t& size) {
    std::size_t i = 0;
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i + 2 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X') &&
        HexDigit(line[i + 2]) >= 0)
        i += 2;
    if (i >= line.size() || HexDigit(line[i]) < 0) return false;
    std::uint64_t value = 0;
    for (; i < line.size() && HexDigit(line[i]) >= 0; ++i) {
        value = value * 16 + static_cast<std::uint64_t>(HexDigit(line[i]));
        if (value > std::numeric_limits<std::uint32_t>::max()) return false;
    }
    size = static_cast<std::uint32_t>(value);
    return true;
}

// The time left until `until`, in whole milliseconds, never below 0.
int MillisecondsLeft(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())) : 0;
}

enum class Received { kData, kStreamEnd, kFailed };

// How much one receive may add to the reply.  The bytes land in a buffer on
// the stack and are appended, so the reply string is never zero-filled
// ahead of a read.
const std::size_t kReceiveRoom = 16 * 1024;

// Receives what the socket has (waiting at most until `until`) and appends
// it to data, which never grows beyond maxBytes + 1 bytes of content (one
// more than allowed shows that the reply is too long).
Received ReceiveSome(tcp::socket& socket, std::string& data, Clock::time_point until, std::size_t maxBytes) {
    const std::size_t had = data.size();
    if (had > maxBytes) return Received::kFailed;
    char chunk[kReceiveRoom];
    const std::size_t room = std::min(kReceiveRoom, maxBytes + 1 - had);
    for (;;) {
        boost::system::error_code error;
        const std::size_t n = socket.read_some(boost::asio::buffer(chunk, room), error);
        if (error == boost::asio::error::would_block || error == boost::asio::error::try_again) {
            if (platform::WaitReadable(socket.native_handle(), MillisecondsLeft(until)) != platform::SocketWait::kReady)
                return Received::kFailed;
            continue;
        }
        if (data.capacity() < had + n) {
            // Grow by doubling, but never reserve beyond what the cap allows.
            data.reserve(std::min(std::max(data.capacity() * 2, had + n), maxBytes + 1));
        }
        data.append(chunk, n);
        if (error == boost::asio::error::eof) return Received::kStreamEnd;
        if (error) return Received::kFailed;
        return data.size() > maxBytes ? Received::kFailed : Received::kData;
    }
}

bool SendAll(tcp::socket& socket, const std::string& request, Clock::time_point until) {
    std::size_t sent = 0;
    while (sent < request.size()) {
        boost::system::error_code error;
        const std::size_t n =
            socket.write_some(boost::asio::buffer(request.data() + sent, request.size() - sent), error);
        sent += n;
        if (error == boost::asio::error::would_block || error == boost::asio::error::try_again) {
            if (platform::WaitWritable(socket.native_handle(), MillisecondsLeft(until)) != platform::SocketWait::kReady)
                return false;
            continue;
        }
        if (error) return false;
    }
    return true;
}

// The status line at the front of data: version word, integer status, rest of
// the line.  False when one of them cannot be read or the version is not HTTP.
bool ParseStatusLine(const std::string& data, int& status, std::size_t& afterLine) {
    std::size_t i = 0;
    while (i < data.size() && IsSpace(data[i])) ++i;
    std::size_t versionStart = i;
    while (i < data.size() && !IsSpace(data[i])) ++i;
    if (i - versionStart < 5 || data.compare(versionStart, 5, "HTTP/") != 0) return false;
    while (i < data.size() && IsSpace(data[i])) ++i;
    // A status is never negative: "-1" would read as "no server", so a minus
    // sign makes the line unreadable; the optional "+" is allowed.
    if (i < data.size() && data[i] == '+') ++i;
    if (i >= data.size() || data[i] < '0' || data[i] > '9') return false;
    long long value = 0;
    for (; i < data.size() && data[i] >= '0' && data[i] <= '9'; ++i) {
        value = value * 10 + (data[i] - '0');
        if (value > std::numeric_limits<int>::max()) return false;
    }
    if (i >= data.size()) return false;  // the data ends right after the status
    std::size_t lf = data.find('\n', i);
    afterLine = lf == std::string::npos ? data.size() : lf + 1;
    status = static_cast<int>(value);
    return true;
}

// Tells, as data grows, whether a reply has reached the end it declares: the
// last chunk of a chunked body, or Content-Length body bytes.  A reply that
// declares neither ends with the stream.  Mirrors the line rules of WriteReply.
class DeclaredEnd {
public:
    explicit DeclaredEnd(std::size_t headerStart) : pos_(headerStart) {}

    bool Reached(const std::string& data) {
        std::string_view line;
        while (!headerDone_) {
            if (!CompleteLine(data, line)) return false;
            if (line == "\r") {
                headerDone_ = true;
            } else if (IsChunkedHeader(line)) {
                chunked_ = true;
            } else {
                ReadContentLength(line);
            }
        }
        if (!chunked_) return hasLength_ && data.size() - pos_ >= contentLength_;
        for (;;) {
            if (chunkLeft_ > 0) {
                std::size_t n = std::min<std::uint64_t>(chunkLeft_, data.size() - pos_);
                pos_ += n;
                chunkLeft_ -= n;
                if (chunkLeft_ > 0) return false;
            }
            if (!CompleteLine(data, line)) return false;
            if (line.empty() || line == "\r") continue;
            std::uint32_t size = 0;
            if (!ParseChunkSize(line, size) || size == 0)
                return true;  // the last chunk, or a bad size that ends the reply anyway
            chunkLeft_ = size;
        }
    }

private:
    bool CompleteLine(const std::string& data, std::string_view& line) {
        std::size_t lf = data.find('\n', pos_);
        if (lf == std::string::npos) return false;
        line = std::string_view(data).substr(pos_, lf - pos_);
        pos_ = lf + 1;
        return true;
    }

    void ReadContentLength(std::string_view line) {
        std::string_view name, value;
        if (!SplitHeader(line, name, value) || !EqualsNoCase(name, "Content-Length") || value.empty() ||
            value.size() > 18)
            return;
        std::uint64_t length = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return;
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
        }
        hasLength_ = true;
        contentLength_ = length;
    }

    std::size_t pos_;
    bool headerDone_ = false;
    bool chunked_ = false;
    bool hasLength_ = false;
    std::uint64_t contentLength_ = 0;
    std::uint64_t chunkLeft_ = 0;
};

// Takes the header block and the body of a complete 200 reply from pos.
// The body is the reply buffer itself: the header block is cut off the
// front, and a chunked body is decoded in place (its bytes never move
// forward past the line being read).
int TakeReply(std::string& data, std::size_t pos, std::string& headers, std::string& body) {
    bool chunked = false;
    std::string_view line;
    while (NextLine(data, pos, line) && line != "\r") {
        headers.append(line.data(), line.size());
        headers += '\n';
        if (IsChunkedHeader(line)) chunked = true;
    }
    headers += '\n';

    if (!chunked) {
        data.erase(0, pos);
        body.swap(data);
        return 200;
    }
    std::size_t written = 0;
    int result = 200;
    while (NextLine(data, pos, line)) {
        if (line.empty() || line == "\r") continue;
        std::uint32_t size = 0;
        if (!ParseChunkSize(line, size)) {
            result = kSendFailed;
            break;
        }
        if (size == 0) break;
        const std::size_t n = std::min<std::size_t>(size, data.size() - pos);
        std::memmove(&data[written], &data[pos], n);  // never forward of pos: the regions may overlap
        written += n;
        pos += n;
        if (n < size) break;
    }
    data.resize(written);
    body.swap(data);
    return result;
}

int RunExchange(tcp::socket& socket, const std::string& request, std::string& headers, std::string& body, ReplyEnd end,
                const ExchangeLimits& limits) {
    const Clock::time_point until = Clock::now() + limits.deadline;
    boost::system::error_code ignored;
    socket.non_blocking(true, ignored);
    if (!SendAll(socket, request, until)) return kSendFailed;

    std::string data;
    Received state = Received::kData;
    std::size_t searched = 0;
    while (data.find("\r\n", searched) == std::string::npos) {
        searched = data.empty() ? 0 : data.size() - 1;
        state = ReceiveSome(socket, data, until, limits.maxReplyBytes);
        if (state == Received::kFailed) return kSendFailed;
        if (state == Received::kStreamEnd) break;
    }

    int status = 0;
    std::size_t headerStart = 0;
    if (!ParseStatusLine(data, status, headerStart)) return kBadStatusLine;
    if (status != 200) return status;

    DeclaredEnd declared(headerStart);
    while (state != Received::kStreamEnd) {
        if (end == ReplyEnd::kDeclaredEnd && declared.Reached(data)) break;
        state = ReceiveSome(socket, data, until, limits.maxReplyBytes);
        if (state == Received::kFailed) return kSendFailed;
    }
    return TakeReply(data, headerStart, headers, body);
}

std::atomic<long long> gDeadlineMs{kExchangeDeadline.count()};
std::atomic<std::size_t> gMaxReplyBytes{kMaxReplyBytes};

}  // namespace

ExchangeLimits CurrentLimits() {
    return ExchangeLimits{std::chrono::milliseconds(gDeadlineMs.load()), gMaxReplyBytes.load()};
}

void SetLimitsForTests(const ExchangeLimits& limits) {
    gDeadlineMs.store(limits.deadline.count());
    gMaxReplyBytes.store(limits.maxReplyBytes);
}

void ResetLimitsForTests() { SetLimitsForTests(ExchangeLimits{kExchangeDeadline, kMaxReplyBytes}); }

int ExchangeReply(tcp::socket& socket, const std::string& request, std::string& headers, std::string& body,
                  ReplyEnd end, const ExchangeLimits& limits) {
    if (!socket.is_open()) return -1;
    try {
        return RunExchange(socket, request, headers, body, end, limits);
    } catch (...) {
        return kSendFailed;
    }
}

}  // namespace http_detail
