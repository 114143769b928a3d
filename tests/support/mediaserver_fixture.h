#pragma once
// MediaServer: starts the stand-in media-settings server (tools/mediaserver,
// program orl_mediaserver) as a child process for one test, and drives it
// through its control interface.
//
//   orltest::MediaServer server;              // started and ready, or throws
//   server.HttpPort();                         // its REST port on 127.0.0.1
//   server.ClearLog();
//   ... let the library talk to it ...
//   auto log = server.RequestLog();           // what it received, raw
//   EXPECT_EQ(log.at(0).target, "/api/v1/printers");
//
// The child listens on free ports of 127.0.0.1 (HTTP and control), answers
// discovery on 226.127.5.23:30560 and sends notifications to
// 226.127.5.22:30559, so a test that uses it must run inside the private
// network namespace that every CMake-registered test gets (scripts/netns-run).
// The destructor stops the child by closing its standard input (the same on
// every platform) and reaps it; the child also ends when the thread that
// constructed the MediaServer ends (or the test process dies), so construct
// it on the test's own thread.
//
// Every operation throws std::runtime_error when the child cannot be started
// or a control command fails; GoogleTest reports that as a test failure.
//
// Sample data (tools/mediaserver/data, described in tools/mediaserver/README.md):
//   printer kSerialA "VX2400117", queue "VX-240 Hall A", IP "192.168.10.21",
//     model "VX-240", firm "2.14.0", attribute word 32 (monitorable);
//     banks 1 (PMIs 1,2,3), 2 (PMIs 1,4), 5 (PMI 2, no ICC profiles)
//   printer kSerialB "VX1600388", queue "Proof-Büro" (UTF-8), IP "192.168.10.37",
//     model "VX-160", firm "1.9.3", attribute word 0 (not monitorable);
//     banks 1 (PMIs 1,2), 3 (PMI 1)
//   package SamplePackagePath(): banks 0 (PMIs 1,2) and 1 (PMI 1)
#include <boost/optional.hpp>

#include "support/child_process.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace orltest {

// Serials of the two sample printers.
extern const char* const kSerialA;  // "VX2400117"
extern const char* const kSerialB;  // "VX1600388"

// The stand-in's sample data folder and its sample package file.
std::string SampleDataDir();
std::string SamplePackagePath();
// Bytes of a file below the sample data folder (relative path), e.g.
// ReadSampleFile("printers/VX2400117/bank1/media.xml").  Throws if unreadable.
std::string ReadSampleFile(const std::string& relativePath);

struct MediaServerOptions {
    // Data folder; empty: the sample data.
    std::string dataDir;
    // Token the server expects in "X-KorvanSetupAgent-Token"; unset: the child
    // inherits the test process's $ORL_MDL_TOKEN (unset or empty there means the
    // empty token).  Passed through the child's environment, never argv.
    boost::optional<std::string> token;
    // Answer discovery requests (join 226.127.5.23:30560).
    bool discovery = true;
    // Further command-line arguments for orl_mediaserver.
    std::vector<std::string> extraArgs;
};

// One HTTP request as the server received it on its REST port.
struct LoggedRequest {
    std::string peer;       // "127.0.0.1:<port>"
    std::string method;     // "GET"
    std::string target;     // request target as sent, "/api/v1/printers/X/media?format=xml&type=media"
    std::string path;       // target before '?'
    std::string query;      // target after '?', "" when none
    std::string head;       // request line and header lines as received, through the blank line
    std::string body;       // body bytes as received
    bool complete = false;  // false: the connection ended before the request was whole
    // When the server logged it, on its monotonic clock: only the differences
    // between requests mean anything.
    std::chrono::microseconds received{0};

    // Value of the first header of that name (case-insensitive), without the
    // white space around it; "" when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// One discovery datagram as the server received it.
struct LoggedDatagram {
    std::string peer;  // "127.0.0.1:<port>"
    std::string data;  // payload bytes
};

// A scripted reply for the requests of one route (see OverrideRoute).
struct RouteReply {
    enum Action {
        kReply,  // send the reply below
        kHang,   // read the request, then send nothing and keep the connection open
        kClose,  // read the request, then close without answering
    };
    Action action = kReply;

    // Which requests: the path always; method and query only when set.
    std::string method;                  // empty: any method
    boost::optional<std::string> query;  // exact text after '?' ("" = no query)
    int times = 0;                       // apply to this many requests, then drop; 0: until cleared

    // The reply: status line "HTTP/1.1 <status> <reason>", the extra header
    // lines, Content-Length (unless chunked) and "Connection: close", a blank
    // line, the body.  Or, when raw is set, exactly those bytes instead.
    int status = 200;
    std::string reason;  // empty: the usual phrase for the status
    std::vector<std::string>
        headers;  // whole lines without CR LF, e.g. "Content-Disposition: attachment; filename=x.icc"
    std::string body;
    boost::optional<std::string> raw;
    std::size_t chunkSize = 0;  // > 0: body sent with Transfer-Encoding: chunked in chunks of this size

    // How the reply bytes go out: after delayMs, in pieces of the sizes in
    // split (the rest as a last piece) or of pieceSize each, pauseMs apart.
    // The server closes the connection after the last piece.
    int delayMs = 0;
    std::vector<std::size_t> split;
    std::size_t pieceSize = 0;
    int pauseMs = 0;

    // Faults, generated by the server: a body of deepLevels nested elements
    // ("<a>" x N, "</a>" x N), or of bodySize bytes, in place of body; or,
    // with endless, a chunked body that never ends (the server stops when
    // the client leaves).
    std::size_t deepLevels = 0;
    std::size_t bodySize = 0;
    bool endless = false;
};

// Which document SetDocument changes: of a printer (serial) or of an uploaded
// package (parseId), the media list, a bank's media or mechanical settings,
// or one ICC profile.
struct DocumentRef {
    enum Kind { kMediaList, kBankMedia, kBankMecha, kIcc };
    Kind kind = kMediaList;
    std::string serial;   // printer serial, or
    std::string parseId;  // parse id of an uploaded package (when serial is empty)
    int bank = 0;         // kBankMedia, kBankMecha, kIcc (0 for a package's bank-less profiles)
    int pmi = 0;          // kIcc
    int profileType = 0;  // kIcc
    std::string iccName;  // kIcc: attachment file name; empty: no Content-Disposition

    static DocumentRef MediaList(const std::string& serial);
    static DocumentRef BankMedia(const std::string& serial, int bank);
    static DocumentRef BankMecha(const std::string& serial, int bank);
    static DocumentRef Icc(const std::string& serial, int bank, int pmi, int profileType, const std::string& name = "");
};

// A notification datagram; the server sends
// <?xml version="1.0" encoding="utf-8"?><data><serial>S</serial><updatedMediaNo>V</updatedMediaNo></data>
// (or <currentBankNo>V</currentBankNo>; both when both are set, neither when
// neither is), the texts XML-escaped.
struct Notification {
    std::string serial;
    boost::optional<std::string> updatedMediaNo;
    boost::optional<std::string> currentBankNo;  // text as sent: "3", "03", "x"

    static Notification UpdatedMedia(const std::string& serial, const std::string& no);
    static Notification CurrentBank(const std::string& serial, const std::string& bank);
};

// How the server answers discovery requests (see SetDiscoveryReply).
struct DiscoveryReply {
    enum Mode {
        kNormal,  // {"XQD":"<version>","Port":<port>}
        kRaw,     // exactly raw
        kNone,    // no reply
    };
    Mode mode = kNormal;
    std::string version = "1.1.0";    // "XQD"
    bool omitVersion = false;         // leave "XQD" out
    boost::optional<long long> port;  // "Port"; unset: the real HTTP port
    std::string raw;
    int delayMs = 0;  // wait this long before replying
};

class MediaServer {
public:
    // Starts orl_mediaserver and waits (at most 10 s) for its READY line.
    explicit MediaServer(const MediaServerOptions& options = MediaServerOptions());
    // Stops the child (the end of its input; killed after 5 s) and reaps it.
    ~MediaServer();
    MediaServer(const MediaServer&) = delete;
    MediaServer& operator=(const MediaServer&) = delete;

    // Drives a stand-in that another process started (a child process of a
    // test gets the ports as arguments); the destructor leaves it running.
    static std::unique_ptr<MediaServer> Attach(int httpPort, int controlPort);
    // Ends the child at once, as a crash would, and reaps it.
    void Kill();

    static std::string Address() { return "127.0.0.1"; }
    int HttpPort() const { return httpPort_; }
    int ControlPort() const { return controlPort_; }
    unsigned long Pid() const { return child_ ? child_->Pid() : 0; }
    // Waits at most timeoutMs for the child to end by itself (after the
    // control command "shutdown"); its exit status, or -1.
    int WaitForExit(int timeoutMs);

    // Request log of the REST port (control requests are not logged), oldest first.
    std::vector<LoggedRequest> RequestLog();
    // Discovery datagrams received, oldest first.
    std::vector<LoggedDatagram> DiscoveryLog();
    // Empties both logs.
    void ClearLog();

    // Scripts the replies for path (exact, without query).  The newest matching
    // override wins; without one the normal route answers.
    void OverrideRoute(const std::string& path, const RouteReply& reply);
    void ClearOverrides();

    // Sets the attribute word that GET /api/v1/printers/<serial>/attributes reports.
    void SetAttributes(const std::string& serial, unsigned int word);

    // The printer's lock semaphore "Global\VornAPILock_<serial>", held by the
    // stand-in as another client process would hold it: open a handle (the
    // semaphore must exist), take slots (blocks the stand-in until they are
    // free: take only free slots), give slots back, close the handle.  The
    // stand-in reports bit 0x10 in the attribute word while the semaphore
    // exists, whoever holds it.
    void OpenLock(const std::string& serial);
    void TakeLockSlots(const std::string& serial, int slots = 1);
    void ReleaseLockSlots(const std::string& serial, int slots = 1);
    void CloseLock(const std::string& serial);

    // Replaces a document (a later request sees the new bytes).
    void SetDocument(const DocumentRef& doc, const std::string& content);
    // Removes a document (later requests get 404).
    void RemoveDocument(const DocumentRef& doc);
    // SetDocument, then sends the notification.
    void ChangeDocumentAndNotify(const DocumentRef& doc, const std::string& content, const Notification& notification);

    void SendNotification(const Notification& notification);
    // Sends exactly these bytes as one datagram to 226.127.5.22:30559.
    void SendRawNotification(const std::string& bytes);
    // Sends `count` datagrams as fast as the system takes them (or with a
    // pause of intervalUs after each), cycling through the payloads; returns
    // how many went out (the server stops after 8 s).
    long FloodNotifications(const std::vector<std::string>& payloads, long count, int intervalUs = 0);

    void SetDiscoveryReply(const DiscoveryReply& reply);

    // Sends one control command (a JSON object text) and returns the JSON reply
    // text; throws when the server answers {"ok":false,...}.
    std::string Control(const std::string& jsonCommand);

private:
    MediaServer(int httpPort, int controlPort) : httpPort_(httpPort), controlPort_(controlPort) {}
    void Start(const MediaServerOptions& options);
    void Stop();

    std::unique_ptr<ChildProcess> child_;
    int httpPort_ = 0;
    int controlPort_ = 0;
};

}  // namespace orltest
