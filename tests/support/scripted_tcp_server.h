#pragma once
// An in-process TCP server on 127.0.0.1 for tests of HTTP clients: it records
// the raw bytes each connection receives and plays back a scripted reply in
// chosen pieces, with pauses, then closes or keeps the connection open.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_socket.h"

namespace orltest {

// What the server does on one accepted connection, in order: read the
// request (unless SkipRequest), run the steps, then close (or KeepOpen).
class Script {
public:
    // Sends these bytes in one write (Nagle off, so a pause after it makes a segment).
    Script& Send(std::string bytes);
    // Sends the bytes in pieces of pieceSize with a pause after each piece.
    Script& SendInPieces(const std::string& bytes, std::size_t pieceSize, std::chrono::milliseconds pause);
    Script& Pause(std::chrono::milliseconds pause);
    // Runs the steps at once, without waiting for the request.
    Script& SkipRequest();
    // After the steps, keeps the connection open (still recording what
    // arrives) until the client closes it or the server stops.
    Script& KeepOpen();

private:
    friend class ScriptedTcpServer;
    struct Step {
        std::string bytes;
        std::chrono::milliseconds pause{0};
    };
    std::vector<Step> steps_;
    bool readRequest_ = true;
    bool keepOpen_ = false;
};

// A request counts as complete after its header block ("\r\n\r\n") and as
// many body bytes as its Content-Length announces.
class ScriptedTcpServer {
public:
    // Listens on 127.0.0.1 on a port the system chooses.  Throws
    // std::system_error when it cannot.
    ScriptedTcpServer();
    ~ScriptedTcpServer();
    ScriptedTcpServer(const ScriptedTcpServer&) = delete;
    ScriptedTcpServer& operator=(const ScriptedTcpServer&) = delete;

    // The script for the next connection not yet scripted, in order of
    // arrival.  A connection beyond the scripts is closed at once.
    ScriptedTcpServer& Add(Script script);

    unsigned short Port() const { return port_; }

    // The bytes received on connection `index` (0 = first), once its request
    // is complete or the connection has ended; "" when that does not happen
    // within `wait`.
    std::string Request(std::size_t index = 0, std::chrono::milliseconds wait = std::chrono::seconds(10));

    // Connections accepted so far.  After Stop, also those that were still
    // waiting to be accepted.
    std::size_t Accepted();

    // Closes every connection and the listener; waits for the threads.
    void Stop();

private:
    struct Connection;
    void AcceptLoop();
    void Serve(std::shared_ptr<Connection> connection, Script script);
    bool WaitFor(NativeSocket s, short events, int timeoutMs);  // false when stopping or timed out
    bool PauseFor(std::chrono::milliseconds pause);             // false when stopping

    NativeSocket listenFd_ = kNoSocket;
    SocketWakeup stop_;  // readable once stopping
    unsigned short port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Script> scripts_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<std::thread> threads_;
    std::size_t pendingAtStop_ = 0;
    bool stopped_ = false;
    std::thread acceptThread_;
};

// A port on 127.0.0.1 whose connection attempts are never answered: a
// listener whose accept queue is kept full, so that the kernel drops every
// further SYN and the client's connect just waits.
class UnansweringTcpPort {
public:
    UnansweringTcpPort();  // throws std::system_error
    ~UnansweringTcpPort();
    UnansweringTcpPort(const UnansweringTcpPort&) = delete;
    UnansweringTcpPort& operator=(const UnansweringTcpPort&) = delete;
    unsigned short Port() const { return port_; }

private:
    void Fill();
    NativeSocket listenFd_ = kNoSocket;
    std::vector<NativeSocket> fillers_;
    unsigned short port_ = 0;
};

}  // namespace orltest
