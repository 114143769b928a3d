#pragma once
// Receivers for the notification tests: each call is recorded with the
// receiver's number, its arguments and its thread; a hook may run inside the
// call (to block, to remove the receiver, to close the printer).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ORL_MDL.h"

namespace notify_test {

// Waits end at a system-clock deadline: ThreadSanitizer of this tool chain
// loses the mutex hand-over of steady-clock waits (pthread_cond_clockwait)
// and then reports races that are none.
inline std::chrono::system_clock::time_point Deadline(std::chrono::milliseconds timeout) {
    return std::chrono::system_clock::now() + timeout;
}

// One receiver call.
struct Call {
    int receiver;  // N of Receiver<N>
    int handle;
    int type;
    std::string xml;
    void* context;
    std::thread::id thread;
};

// The calls of every receiver, in the order they began.
class Calls {
public:
    void Add(const Call& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
        cv_.notify_all();
    }

    // Waits (at most timeout) until a call matches; true when one did.
    bool WaitFor(const std::function<bool(const Call&)>& match,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_until(lock, Deadline(timeout), [&] {
            for (const Call& c : calls_)
                if (match(c)) return true;
            return false;
        });
    }

    // Waits until at least n calls were made.
    bool WaitForCount(std::size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_until(lock, Deadline(timeout), [&] { return calls_.size() >= n; });
    }

    std::vector<Call> All() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

    // The calls that match.
    std::vector<Call> Where(const std::function<bool(const Call&)>& match) {
        std::vector<Call> out;
        for (const Call& c : All())
            if (match(c)) out.push_back(c);
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Call> calls_;
};

// What a receiver's context points to.  Deliveries may still be running
// when a test ends (a delivery that copied the table before a removal still
// calls), so a Sink registers itself while it lives: a receiver call whose
// context is no live Sink does nothing, and the destructor waits for the
// calls that are inside it.  Declare the Calls, and whatever a hook uses,
// before the Sinks.
class Sink {
public:
    Sink(Calls* into, std::function<void(const Call&)> onCall = nullptr) : calls(into), hook(std::move(onCall)) {
        std::lock_guard<std::mutex> lock(Registry().mutex);
        Registry().active[this] = 0;
    }
    ~Sink() {
        std::unique_lock<std::mutex> lock(Registry().mutex);
        Registry().cv.wait(lock, [&] { return Registry().active[this] == 0; });
        Registry().active.erase(this);
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // The live Sink at context, counted as busy, or null.
    static Sink* Enter(void* context) {
        std::lock_guard<std::mutex> lock(Registry().mutex);
        auto it = Registry().active.find(context);
        if (it == Registry().active.end()) return nullptr;
        ++it->second;
        return static_cast<Sink*>(context);
    }
    void Leave() {
        std::lock_guard<std::mutex> lock(Registry().mutex);
        --Registry().active[this];
        Registry().cv.notify_all();
    }

    Calls* const calls;
    // Runs inside the call, after it was recorded.
    const std::function<void(const Call&)> hook;

private:
    struct Live {
        std::mutex mutex;
        std::condition_variable cv;
        std::map<const void*, int> active;  // live Sinks and their calls in progress
    };
    // Never destroyed: delivery threads may look here until the process ends.
    static Live& Registry() {
        static Live* live = new Live;
        return *live;
    }
};

// Distinct receiver functions (one address each); the context is a Sink.
template <int N>
void Receiver(int handle, int type, const char* xml, void* context) {
    Sink* sink = Sink::Enter(context);
    if (sink == nullptr) return;
    const Call call{N, handle, type, xml ? xml : "(null)", context, std::this_thread::get_id()};
    sink->calls->Add(call);
    if (sink->hook) sink->hook(call);
    sink->Leave();
}

// A gate that receivers wait at until the test opens it (or 10 s pass).
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_until(lock, Deadline(std::chrono::seconds(10)), [&] { return open_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// A count that tests can wait on: for work a hook does after its call was
// recorded (a removal, a close), which a wait for the call itself would miss.
class Counter {
public:
    void Add() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        cv_.notify_all();
    }
    // Waits (at most timeout) until the count reaches n; true when it did.
    bool WaitFor(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_until(lock, Deadline(timeout), [&] { return count_ >= n; });
    }
    int Value() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
};

// Opens the gate when it goes, so that a failing test leaves no receiver
// blocked.
struct GateOpener {
    Gate& gate;
    ~GateOpener() { gate.Open(); }
};

inline const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The texts the receivers get.
inline std::string UpdatedText(const std::string& value) {
    return kXmlHead + "<data><updatedMediaNo>" + value + "</updatedMediaNo></data>";
}
inline std::string BankText(const std::string& value) {
    return kXmlHead + "<data><currentBankNo>" + value + "</currentBankNo></data>";
}

// A matcher for the call that carries updatedMediaNo value.
inline std::function<bool(const Call&)> ForUpdated(const std::string& value, int receiver = -1) {
    const std::string text = UpdatedText(value);
    return [text, receiver](const Call& c) { return c.xml == text && (receiver < 0 || c.receiver == receiver); };
}

}  // namespace notify_test
