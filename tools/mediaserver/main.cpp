// orl_mediaserver: the stand-in media-settings server.  Usage in README.md.
#include "control_api.h"
#include "http_server.h"
#include "media_store.h"
#include "package_format.h"
#include "rest_api.h"
#include "server_state.h"
#include "text_bytes.h"
#include "udp_endpoints.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/filesystem.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Filled by ParseOptions, with defaults for whatever the command line leaves out. A packageOut
// that is not empty makes main write a package instead of serving.
struct Options {
    std::string dataDir;  // empty: DefaultDataDir()
    bool help = false;
    bool verbose = false;
    int httpPort = 0;
    int controlPort = 0;
    bool discovery = true;
    std::string discoveryGroup = "226.127.5.23";
    int discoveryPort = 30560;
    std::string notifyGroup = "226.127.5.22";
    int notifyPort = 30559;
    bool stopAtEndOfInput = false;
    std::string packageSource, packageOut;  // --make-package
};

const char kUsage[] =
    "usage: orl_mediaserver [--data DIR] [--http-port N] [--control-port N] [--no-discovery]\n"
    "                       [--discovery-group ADDR] [--discovery-port N]\n"
    "                       [--notify-group ADDR] [--notify-port N] [--stop-at-end-of-input] [--verbose]\n"
    "       orl_mediaserver --make-package MEDIA_FOLDER OUT_FILE\n"
    "       orl_mediaserver --help\n"
    "Serves the media settings of the printers in DIR (default: the sample data) to the\n"
    "library over HTTP on 127.0.0.1 and answers its discovery requests by multicast, so run\n"
    "it inside a private network namespace (scripts/netns-run).  When ready it prints\n"
    "\"READY http=<port> control=<port>\" on stdout; --verbose prints the data folder, then\n"
    "each request line and its reply status, on stderr.  Ports 0 (the default for HTTP and control) take free ports.\n"
    "The access token expected in X-KorvanSetupAgent-Token is $ORL_MDL_TOKEN (empty when unset).\n";

// The installed sample data when the program runs from an installation, else
// that of the source tree it was built from.
std::string DefaultDataDir() {
    // Where the link cannot be read, as on a system without /proc, error is set and the build-time
    // folder below is used.
    boost::system::error_code error;
    const boost::filesystem::path self = boost::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const boost::filesystem::path installed = self.parent_path() / ORL_MEDIASERVER_INSTALLED_DATA;
        if (boost::filesystem::is_directory(installed / "printers", error)) return installed.string();
    }
    return ORL_MEDIASERVER_DEFAULT_DATA;
}

// "GET /path HTTP/1.1" of a request as received (its first line).
std::string RequestLine(const mediaserver::HttpRequest& r) {
    const std::string::size_type end = r.head.find_first_of("\r\n");
    return r.head.substr(0, end);
}

// "200" from the status line of a planned reply, or what the plan does instead.
std::string ReplyStatus(const mediaserver::ReplyPlan& plan) {
    if (plan.action == mediaserver::ReplyPlan::kHang) return "(no reply, connection held)";
    if (plan.action == mediaserver::ReplyPlan::kClose) return "(no reply, connection closed)";
    const std::string::size_type start = plan.bytes.find(' ');
    // For "HTTP/1.1 404 Not Found" start is 8 and end is 12, so the three characters from 9 are
    // returned. If there is no space, start + 1 wraps to 0, and the test below then catches start
    // itself.
    const std::string::size_type end = plan.bytes.find_first_of(" \r\n", start + 1);
    if (plan.bytes.compare(0, 5, "HTTP/") != 0 || start == std::string::npos || end == std::string::npos)
        return "(raw reply)";
    return plan.bytes.substr(start + 1, end - start - 1);
}

bool ParsePort(const char* text, int& port) {
    int v = 0;
    // port keeps its value on failure; a number that passes fits the unsigned short casts in
    // Serve.
    if (!mediaserver::ParseInt(text, v) || v < 0 || v > 65535) return false;
    port = v;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches no branch and ends in the final else, so
        // the usage is shown. The value is taken as it stands: after --data, "--verbose" is a
        // folder name.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--no-discovery") {
            o.discovery = false;
        } else if (arg == "--stop-at-end-of-input") {
            o.stopAtEndOfInput = true;
        } else if (arg == "--data" && hasValue) {
            o.dataDir = argv[++i];
        } else if (arg == "--http-port" && hasValue) {
            if (!ParsePort(argv[++i], o.httpPort)) return false;
        } else if (arg == "--control-port" && hasValue) {
            if (!ParsePort(argv[++i], o.controlPort)) return false;
        } else if (arg == "--discovery-group" && hasValue) {
            o.discoveryGroup = argv[++i];
        } else if (arg == "--discovery-port" && hasValue) {
            if (!ParsePort(argv[++i], o.discoveryPort)) return false;
        } else if (arg == "--notify-group" && hasValue) {
            o.notifyGroup = argv[++i];
        } else if (arg == "--notify-port" && hasValue) {
            if (!ParsePort(argv[++i], o.notifyPort)) return false;
        } else if (arg == "--make-package" && i + 2 < argc) {
            // Needs two values: with argc 4 and i at 1, arguments 2 and 3 are taken; with argc 3
            // the test 1 + 2 < 3 fails.
            o.packageSource = argv[++i];
            o.packageOut = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

int MakePackage(const Options& o) {
    mediaserver::MediaSet set;
    std::string error;
    if (!mediaserver::LoadMediaFolder(o.packageSource, set, error)) {
        std::cerr << "orl_mediaserver: " << error << "\n";
        return 1;
    }
    std::ofstream out(o.packageOut, std::ios::binary | std::ios::trunc);
    out << mediaserver::BuildPackage(set);
    // close() flushes what is still buffered, so the test after it also sees a write that fails
    // only then, as well as a failed open.
    out.close();
    if (!out) {
        std::cerr << "orl_mediaserver: cannot write " << o.packageOut << "\n";
        return 1;
    }
    return 0;
}

// Stops io once standard input ends: how a parent that holds the other end of
// a pipe stops the server, the same way on every platform.  The reader thread
// may be blocked in a read when the server ends; it reaches io only while the
// watch lives.
class InputWatch {
public:
    explicit InputWatch(boost::asio::io_context& io) {
        std::lock_guard<std::mutex> lock(Target().mutex);
        Target().io = &io;
        std::thread([] {
            char c;
            while (std::cin.get(c)) {
            }
            // If input ends at once, the thread waits here until the constructor has let go of the
            // mutex. stop() is called under the lock so that the destructor cannot return, and io
            // go away, in the middle of it. A stop that comes before run() still counts: run()
            // then returns at once.
            std::lock_guard<std::mutex> guard(Target().mutex);
            if (Target().io) Target().io->stop();
        }).detach();
    }
    ~InputWatch() {
        std::lock_guard<std::mutex> lock(Target().mutex);
        Target().io = nullptr;
    }
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

private:
    // One slot for the whole program, so only one InputWatch can be in use at a time: a second
    // would replace io.
    struct Shared {
        std::mutex mutex;
        boost::asio::io_context* io = nullptr;
    };
    // Never destroyed: the reader thread may use it during exit.
    static Shared& Target() {
        static Shared* shared = new Shared;
        return *shared;
    }
};

// Loads the data, builds the objects, then runs io until a signal or the end of input stops it.
// The handlers hold references to rest, state and control, so those are declared ahead of the
// servers and outlive them.
int Serve(const Options& o) {
    namespace ms = mediaserver;
    boost::asio::io_context io;
    ms::MediaStore store;
    std::string error;
    if (!store.Load(o.dataDir, error)) {
        std::cerr << "orl_mediaserver: " << error << "\n";
        return 1;
    }
    ms::ServerState state;
    // getenv gives null for an unset variable, and a std::string must not be assigned from null.
    if (const char* token = std::getenv("ORL_MDL_TOKEN")) state.token = token;

    ms::Notifier notifier(io, o.notifyGroup, static_cast<unsigned short>(o.notifyPort));
    ms::RestApi rest(store, state);
    ms::ControlApi control(io, store, state, notifier);
    ms::HttpServer::Reporter report;
    if (o.verbose) {
        std::cerr << "orl_mediaserver: data " << o.dataDir << std::endl;
        report = [](const ms::HttpRequest& r, const ms::ReplyPlan& plan) {
            std::cerr << RequestLine(r) << " -> " << ReplyStatus(plan) << std::endl;
        };
    }
    ms::HttpServer http(
        io, static_cast<unsigned short>(o.httpPort), [&rest](const ms::HttpRequest& r) { return rest.Handle(r); },
        [&state](const ms::HttpRequest& r) { state.Record(r); }, report);
    // Gets no recorder and no reporter, so control requests are neither recorded in state nor
    // printed.
    ms::HttpServer controlServer(io, static_cast<unsigned short>(o.controlPort),
                                 [&control](const ms::HttpRequest& r) { return control.Handle(r); });
    control.SetPorts(http.Port(), controlServer.Port());

    // An exception while setting up discovery is printed and the HTTP servers carry on without it.
    // This comes after http because the responder is given the port http really bound, not the
    // option, which may be 0.
    std::unique_ptr<ms::DiscoveryResponder> discovery;
    if (o.discovery) {
        try {
            discovery.reset(new ms::DiscoveryResponder(
                io, o.discoveryGroup, static_cast<unsigned short>(o.discoveryPort), http.Port(), state));
        } catch (const std::exception& e) {
            std::cerr << "orl_mediaserver: discovery is off: " << e.what() << "\n";
        }
    }

    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
    std::unique_ptr<InputWatch> inputWatch;
    if (o.stopAtEndOfInput) inputWatch.reset(new InputWatch(io));

    // Both servers listen by now, so a parent may connect as soon as it reads the line; std::endl
    // flushes it, which a pipe would otherwise hold back.
    std::cout << "READY http=" << http.Port() << " control=" << controlServer.Port() << std::endl;
    // A handler that throws (out of memory, say) loses its own work only.
    for (;;) {
        // After a handler throws, run() may be called again without restart(), and the remaining
        // work goes on. A normal return means io was stopped or has no work left.
        try {
            io.run();
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "orl_mediaserver: " << e.what() << "\n";
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE  // Windows has no SIGPIPE: a write to a closed socket fails there.
    // By default a write to a pipe or socket whose reader has gone can end the process; with the
    // signal ignored the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    Options options;
    // Exit codes: 2 for a bad command line, 1 for a failure while running or packing, 0 otherwise.
    // The usage goes to stderr here but to stdout for --help.
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.dataDir.empty()) options.dataDir = DefaultDataDir();
    try {
        if (!options.packageOut.empty()) return MakePackage(options);
        return Serve(options);
    } catch (const std::exception& e) {
        std::cerr << "orl_mediaserver: " << e.what() << "\n";
        return 1;
    }
}
