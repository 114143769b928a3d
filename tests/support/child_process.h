#pragma once
// Child processes for cross-process tests, the same on every platform.
//
// A child body is a function registered by name in the test program:
//
//   ORL_TEST_CHILD(HoldLock) {          // (orltest::ParentLink& parent, const orltest::ChildArgs& args)
//       ... open args.at(0) ...
//       parent.Send('h');
//       parent.Receive();               // wait for the parent's word
//       return 0;                       // the child's exit status
//   }
//
//   orltest::ChildProcess child("HoldLock", {name});
//   ASSERT_EQ('h', child.Receive());
//   child.Kill();
//   EXPECT_EQ(orltest::kKilledExitStatus, child.Join());
//
// The child is a new process of the test program itself, started with
// "--orl-test-child=<name>" and the arguments (fork and exec on POSIX,
// CreateProcessW on Windows), so it shares no memory with the parent: all it
// knows comes from its arguments and its environment.  The two sides talk
// through one-byte messages over the child's standard input and output; its
// standard error is the parent's.  A child never outlives its parent (the
// parent-death signal on Linux, a job object on Windows); the destructor
// kills and reaps a child that still runs.
//
// Any other program (the stand-in server, the unload child) starts through
// the same class with ChildOptions.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orltest {

// Exit status of a child ended by Kill() (128 + SIGKILL, as a POSIX shell
// reports it; TerminateProcess gives the same code on Windows).
constexpr int kKilledExitStatus = 137;

using ChildArgs = std::vector<std::string>;

struct ChildOptions {
    std::string program;  // path of the program; empty: this test program
    ChildArgs args;       // arguments after the program name (UTF-8)
    // Variables set in the child's environment on top of this process's.
    std::vector<std::pair<std::string, std::string>> env;
    // Empty: standard output is the link to the parent.  Otherwise standard
    // output and error both go to this file, and only Send reaches the child.
    std::string outputFile;
};

class ChildProcess {
public:
    // Runs the body registered as bodyName in a new process of this program.
    explicit ChildProcess(const std::string& bodyName, const ChildArgs& args = ChildArgs());
    // Runs options.program.  Throws std::runtime_error when it cannot start.
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Process id of the child.
    unsigned long Pid() const;

    // One byte to the child.
    void Send(char c);
    // Closes the child's standard input: its reads see the end.
    void CloseInput();
    // The next byte from the child, or 0 when it has gone or nothing came
    // within timeoutMs.
    char Receive(int timeoutMs = 10000);
    // The child's output up to and without the next '\n', or what came
    // before it ended or timeoutMs passed.
    std::string ReadLine(int timeoutMs);

    // Ends the child at once (SIGKILL, TerminateProcess).
    void Kill();
    // Waits for the child's end; its exit status, kKilledExitStatus after
    // Kill, 128 + signal for another signal on POSIX.
    int Join();
    // Waits at most timeoutMs; true and the status once the child has ended.
    bool WaitFor(int timeoutMs, int* status);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The child's side of the link.
class ParentLink {
public:
    void Send(char c);
    // The text and '\n', for the parent's ReadLine.
    void SendLine(const std::string& text) {
        for (char c : text) Send(c);
        Send('\n');
    }
    // The next byte from the parent; 0 once the parent has gone.
    char Receive();
};

using ChildBody = int (*)(ParentLink& parent, const ChildArgs& args);

struct ChildRegistration {
    ChildRegistration(const char* name, ChildBody body);
};

#define ORL_TEST_CHILD(name)                                                        \
  static int name(::orltest::ParentLink& parent, const ::orltest::ChildArgs& args); \
  static const ::orltest::ChildRegistration name##Registration(#name, &name);       \
  static int name([[maybe_unused]] ::orltest::ParentLink& parent, [[maybe_unused]] const ::orltest::ChildArgs& args)

// Called first by the test programs' main: when the command line asks for a
// child body, runs it and stores its result in *status.  False for a normal
// test run.
bool RunChildIfAsked(int argc, char** argv, int* status);

// Whether a process of that id runs (for a child started elsewhere and
// already reaped, false).
bool ProcessRuns(unsigned long pid);

// The process id of this process.
unsigned long CurrentPid();

}  // namespace orltest
