// The stand-in's command line as a client developer uses it: --help, a bad
// option, and --verbose's request log on stderr.  Linux only for now: it runs
// the program through a shell (popen) and catches stderr by redirecting its
// own descriptor 2.
#include "mediaserver/stand_in_test.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs orl_mediaserver with args (shell words), its stderr thrown away.
ProgramRun RunProgram(const std::string& args) {
    const std::string command = std::string("'") + ORL_MEDIASERVER_PATH + "' " + args + " 2>/dev/null";
    ProgramRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[1024];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(StandInCommandLine, HelpPrintsTheUsageOnStdoutAndSucceedsWhileABadOptionFails) {
    const ProgramRun help = RunProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: orl_mediaserver", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--verbose"), std::string::npos);

    const ProgramRun bad = RunProgram("--no-such-option");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");  // the usage goes to stderr then
}

// While it lives, this process's stderr (and so a child's) goes to a file.
class StderrToFile {
public:
    StderrToFile() : path_("/tmp/orl_verbose_XXXXXX") {
        const int fd = ::mkstemp(&path_[0]);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrToFile() {
        Restore();
        std::remove(path_.c_str());
    }
    void Restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::string Text() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string path_;
    int saved_ = -1;
};

TEST(StandInCommandLine, VerbosePrintsEachRequestLineWithItsReplyStatus) {
    StderrToFile err;
    {
        orltest::MediaServerOptions options = standin::TokenOptions();
        options.discovery = false;
        options.extraArgs = {"--verbose"};
        orltest::MediaServer server(options);
        const int port = server.HttpPort();
        EXPECT_EQ(plain::Get(port, "/api/v1/printers", standin::kToken).status, 200);
        EXPECT_EQ(plain::Get(port, "/api/v1/printers/NOSUCH/media?format=xml&type=media", standin::kToken).status, 404);
        EXPECT_EQ(plain::Parse(plain::Exchange(port, "NONSENSE\r\n\r\n")).status, 400);
    }  // the server ends and its output is complete
    err.Restore();
    EXPECT_EQ(err.Text(), "orl_mediaserver: data " + orltest::SampleDataDir() +
                              "\n"
                              "GET /api/v1/printers HTTP/1.1 -> 200\n"
                              "GET /api/v1/printers/NOSUCH/media?format=xml&type=media HTTP/1.1 -> 404\n"
                              "NONSENSE -> 400\n");
}

}  // namespace
