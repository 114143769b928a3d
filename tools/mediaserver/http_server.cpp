#include "http_server.h"

#include "text_bytes.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <exception>
#include <memory>

namespace mediaserver {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

const std::size_t kMaxHead = 64 * 1024;
// Compared with the announced Content-Length before the body is collected, so an oversized upload
// is refused early.
const unsigned long long kMaxBody = 256ull * 1024 * 1024;
const int kLingerMs = 2000;

// One accepted connection: read one request, carry out the plan, close.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::ip::tcp::socket socket, const HttpServer::Handler& handler, const HttpServer::Recorder& recorder,
               const HttpServer::Reporter& reporter)
        : socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          handler_(handler),
          recorder_(recorder),
          reporter_(reporter) {
        error_code ec;
        auto remote = socket_.remote_endpoint(ec);
        if (!ec) request_.peer = remote.address().to_string() + ":" + std::to_string(remote.port());
    }

    void Start() { Read(); }

private:
    void Read() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(chunk_),
                                [self](const error_code& ec, std::size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(const error_code& ec, std::size_t n) {
        data_.append(chunk_, n);
        if (ec) {
            // The client left before the request was whole.
            if (!data_.empty()) {
                if (headLength_ == 0) {
                    request_.head = data_;
                } else {
                    request_.body = data_.substr(headLength_);
                }
                request_.complete = false;
                Record();
            }
            Close();
            return;
        }
        if (headLength_ == 0) {
            std::size_t end = data_.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (data_.size() > kMaxHead) {
                    request_.head = data_;
                    Record();
                    Carry(MakeReply(431, "text/plain", "request head too large\n"));
                    return;
                }
                Read();
                return;
            }
            headLength_ = end + 4;
            request_.head = data_.substr(0, headLength_);
            if (headLength_ > kMaxHead) {
                Record();
                Carry(MakeReply(431, "text/plain", "request head too large\n"));
                return;
            }
            if (!ParseRequestHead(request_)) {
                request_.complete = true;
                Record();
                Carry(MakeReply(400, "text/plain", "malformed request\n"));
                return;
            }
            if (request_.Header("Transfer-Encoding")) {
                request_.complete = true;
                Record();
                Carry(MakeReply(501, "text/plain", "request bodies must have a Content-Length\n"));
                return;
            }
            if (const std::string* length = request_.Header("Content-Length")) {
                if (!ParseUnsigned64(*length, bodyLength_)) {
                    request_.complete = true;
                    Record();
                    Carry(MakeReply(400, "text/plain", "bad Content-Length\n"));
                    return;
                }
                if (bodyLength_ > kMaxBody) {
                    request_.complete = true;
                    Record();
                    Carry(MakeReply(413, "text/plain", "request body too large\n"));
                    return;
                }
            }
        }
        if (data_.size() - headLength_ < bodyLength_) {
            Read();
            return;
        }
        request_.body = data_.substr(headLength_, static_cast<std::size_t>(bodyLength_));
        request_.complete = true;
        Record();
        ReplyPlan plan;
        try {
            plan = handler_(request_);
        } catch (const std::exception& e) {
            plan = MakeReply(500, "text/plain", std::string("internal error: ") + e.what() + "\n");
        }
        Carry(plan);
    }

    void Record() {
        if (!recorder_) return;
        request_.receivedUs =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        try {
            recorder_(request_);
        } catch (const std::exception&) {
            // A lost log entry is no reason to drop the connection.
        }
    }

    void Carry(const ReplyPlan& plan) {
        plan_ = plan;
        if (reporter_) {
            try {
                reporter_(request_, plan_);
            } catch (const std::exception&) {
                // A lost report line is no reason to drop the connection.
            }
        }
        switch (plan_.action) {
            case ReplyPlan::kClose:
                Close();
                return;
            case ReplyPlan::kHang:
                Drain(false);
                return;
            case ReplyPlan::kSend:
                break;
        }
        // Cut the bytes into the planned pieces.
        std::size_t pos = 0;
        for (std::size_t size : plan_.pieces) {
            if (pos >= plan_.bytes.size()) break;
            if (size == 0) continue;
            pieces_.push_back(plan_.bytes.substr(pos, size));
            pos += size;
        }
        if (pos < plan_.bytes.size() || pieces_.empty()) pieces_.push_back(plan_.bytes.substr(pos));
        After(plan_.delayMs, &Connection::WriteNext);
    }

    void After(int ms, void (Connection::*next)()) {
        if (ms <= 0) {
            (this->*next)();
            return;
        }
        auto self = shared_from_this();
        timer_.expires_after(std::chrono::milliseconds(ms));
        timer_.async_wait([self, next](const error_code& ec) {
            if (ec) {
                self->Close();
                return;
            }
            ((*self).*next)();
        });
    }

    void WriteNext() {
        if (next_ == pieces_.size()) {
            Finish();
            return;
        }
        if (next_ == 0 && plan_.endless) endlessStart_ = std::chrono::steady_clock::now();
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(pieces_[next_]), [self](const error_code& ec, std::size_t) {
            if (ec) {
                self->Close();
                return;
            }
            ++self->next_;
            if (self->next_ == self->pieces_.size()) {
                self->Finish();
            } else {
                self->After(self->plan_.pauseMs, &Connection::WriteNext);
            }
        });
    }

    // One more chunk of an endless body, until the client leaves or the
    // bounds are reached.
    void WriteEndless() {
        if (endlessChunk_.empty()) {
            endlessChunk_ = ChunkBody(std::string(64 * 1024, 'e'), 64 * 1024);
            endlessChunk_.resize(endlessChunk_.size() - 5);  // without the last chunk
        }
        const auto elapsed = std::chrono::steady_clock::now() - endlessStart_;
        if (endlessSent_ >= kEndlessLimitBytes || elapsed > std::chrono::milliseconds(kEndlessLimitMs)) {
            Close();
            return;
        }
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(endlessChunk_), [self](const error_code& ec, std::size_t n) {
            if (ec) {
                self->Close();
                return;
            }
            self->endlessSent_ += n;
            self->WriteEndless();
        });
    }

    // End of the reply: the client sees the end of the stream; what it still
    // sends is read and dropped for a short while so that the close does not
    // reset the connection under the reply.
    void Finish() {
        if (plan_.endless) {
            WriteEndless();
            return;
        }
        error_code ec;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
        Drain(true);
    }

    // Reads and drops until the client closes (or, when bounded, the linger
    // time is over).
    void Drain(bool bounded) {
        if (bounded && !lingerArmed_) {
            lingerArmed_ = true;
            auto self = shared_from_this();
            timer_.expires_after(std::chrono::milliseconds(kLingerMs));
            timer_.async_wait([self](const error_code& ec) {
                if (!ec) self->Close();
            });
        }
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(chunk_), [self](const error_code& ec, std::size_t) {
            if (ec) {
                self->Close();
                return;
            }
            self->Drain(self->lingerArmed_);
        });
    }

    void Close() {
        error_code ec;
        timer_.cancel();
        if (socket_.is_open()) {
            socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
            socket_.close(ec);
        }
    }

    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    HttpServer::Handler handler_;
    HttpServer::Recorder recorder_;
    HttpServer::Reporter reporter_;
    char chunk_[16 * 1024];
    std::string data_;
    std::size_t headLength_ = 0;
    unsigned long long bodyLength_ = 0;
    HttpRequest request_;
    ReplyPlan plan_;
    std::vector<std::string> pieces_;
    std::size_t next_ = 0;
    bool lingerArmed_ = false;
    std::string endlessChunk_;
    unsigned long long endlessSent_ = 0;
    std::chrono::steady_clock::time_point endlessStart_;
};

}  // namespace

HttpServer::HttpServer(asio::io_context& io, unsigned short port, Handler handler, Recorder recorder, Reporter reporter)
    : acceptor_(io),
      retry_(io),
      handler_(std::move(handler)),
      recorder_(std::move(recorder)),
      reporter_(std::move(reporter)) {
    asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    Accept();
}

unsigned short HttpServer::Port() const { return acceptor_.local_endpoint().port(); }

void HttpServer::Accept() {
    acceptor_.async_accept([this](const error_code& ec, asio::ip::tcp::socket socket) {
        if (!ec) {
            try {
                std::make_shared<Connection>(std::move(socket), handler_, recorder_, reporter_)->Start();
            } catch (const std::exception&) {
                // Out of resources for this one connection; keep accepting.
            }
        }
        if (!acceptor_.is_open()) return;
        if (!ec || ec == asio::error::connection_aborted) {
            Accept();
            return;
        }
        // Out of descriptors or similar: try again shortly instead of spinning.
        retry_.expires_after(std::chrono::milliseconds(50));
        retry_.async_wait([this](const error_code& waitError) {
            if (!waitError) Accept();
        });
    });
}

}  // namespace mediaserver
