// The exported C functions: each logs its arguments, checks its pointers,
// finds the printer of its handle, runs one printer or manager operation,
// applies the text-buffer convention where it hands text back, logs its
// result and returns it.  No exception ever leaves one of them.
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <boost/shared_ptr.hpp>

#include "ORL_MDL.h"
#include "printer/printer_manager.h"
#include "printer/pseudo_printer.h"
#include "util/logger.h"
#include "util/text_convert.h"

namespace {

typedef boost::shared_ptr<PseudoPrinter> PrinterPtr;

// Passing a null pointer to %s is undefined behaviour, so optional client strings go through here
// before they are logged.
const char* TextOrNull(const char* text) { return text ? text : "(null)"; }

// Client pointers as the log shows them.
const void* Ptr(const void* p) { return p; }
// A function pointer does not convert implicitly to const void*, so it needs this overload with
// its explicit cast before %p can print it.
const void* Ptr(ReceiverFunc f) { return reinterpret_cast<const void*>(f); }

// The exception rule of every export: body's result, or -1 for an
// allocation failure and -9999 for any other exception.
template <class Body>
int Guard(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kPrnErrorNoMemory;
    } catch (...) {
        return kPrnErrorUnexpected;
    }
}

// Runs body and drops any exception: for log lines written where a failure
// must not change the result.
template <class Body>
void Quietly(Body body) {
    try {
        body();
    } catch (...) {
    }
}

// The text-buffer convention applied to a finished operation.
struct TextBuffer {
    // May be null when the struct is built. Fail and Deliver write through it unconditionally, so
    // their callers test it first.
    int* size;
    char* buf;
    // Also 0 when buf or size is null, which makes a size query look like a buffer without room.
    int capacity;  // *size on entry

    // A failed call: *size = 0 and an empty buf (when there is room for it).
    void Fail() {
        if (buf && capacity >= 1) buf[0] = '\0';
        *size = 0;
    }

    // Copies the text only if its terminator fits too, and leaves *size alone in that case. For
    // "abc", n is 3: capacity 4 receives four bytes and kPrnNoError, while capacity 3 leaves buf
    // as it was, sets *size to 4 and returns kPrnErrorBufferTooSmall. A size query takes the
    // second route, so its normal answer is that code together with the needed size.
    int Deliver(const StringResult& r) {
        if (r.result != kPrnNoError) {
            Fail();
            return r.result;
        }
        // INT_MAX itself is refused as well, because the size reported below is n + 1 and would
        // overflow an int.
        if (r.value.size() >= static_cast<std::size_t>(INT_MAX)) {
            Fail();
            return kPrnErrorUnexpected;
        }
        const int n = static_cast<int>(r.value.size());
        // The comparison is strict because n does not count the terminator.
        if (buf && n < capacity) {
            std::memcpy(buf, r.value.c_str(), static_cast<std::size_t>(n) + 1);
            return kPrnNoError;
        }
        *size = n + 1;
        return kPrnErrorBufferTooSmall;
    }
};

// The steps shared by every function that takes a handle: entry line; the
// pointer check (paramsOk false: "error: bad param" and -2 at once, with no
// exit line); lookup; the operation, or notFound when no open printer has the
// handle; exit line.  An exception anywhere, the entry line included, ends
// the call with -1 or -9999: onException runs, then the exit line is written.
template <class Entry, class Operation, class NotFound, class OnException>
int HandleCall(const char* function, int handle, bool paramsOk, Entry entry, Operation op, NotFound notFound,
               OnException onException) {
    bool ended = false;
    const int code = Guard([&]() -> int {
        entry();
        if (!paramsOk) {
            ORL_LOG(function, "error: bad param");
            ended = true;
            return kPrnErrorBadParam;
        }
        PrinterPtr printer = printer::GetPrinterByHandle(handle);
        const int result = printer ? op(*printer) : notFound();
        ORL_LOG(function, "result: %d", result);
        ended = true;
        return result;
    });
    if (!ended) {
        Quietly(onException);
        Quietly([&] { ORL_LOG(function, "result: %d", code); });
    }
    return code;
}

// The frame of a text function: HandleCall with the size check and the
// text-buffer convention applied to the operation's StringResult.  A failure
// of any kind leaves *size = 0 and an empty buf.
template <class Entry, class Operation>
int TextFrame(const char* function, int handle, int* size, char* buf, Entry entry, Operation op) {
    // A size query (buf NULL) does not read the incoming *size.
    TextBuffer text{size, buf, (size && buf) ? *size : 0};
    return HandleCall(
        function, handle, size != nullptr, entry, [&](PseudoPrinter& p) { return text.Deliver(op(p)); },
        [&] {
            text.Fail();
            return kPrnErrorHandleNotFound;
        },
        [&] {
            if (size) text.Fail();
        });
}

// The frame of a function that returns a plain code.  paramsOk false: the
// required pointer is NULL.
template <class Entry, class Operation>
int CodeFrame(const char* function, int handle, Entry entry, Operation op, bool paramsOk = true) {
    return HandleCall(
        function, handle, paramsOk, entry, op, [] { return kPrnErrorHandleNotFound; }, [] {});
}

// The frame of the two opens: the open (which logs its own arguments), then
// the exit line "handle %d" or "error: %d".
template <class Opener>
int HandleFrame(const char* function, Opener open) {
    const int result = Guard(open);
    Quietly([&] {
        if (result > 0)
            ORL_LOG(function, "handle %d", result);
        else
            ORL_LOG(function, "error: %d", result);
    });
    return result;
}

// The frame of the raw-data functions: entry line, lookup, exit line with 0
// or -5; the result is always NULL.
template <class Entry>
const char* RawPointerFrame(const char* function, int handle, Entry entry) {
    CodeFrame(function, handle, entry, [](PseudoPrinter&) { return kPrnNoError; });
    return nullptr;
}

// NULL stands for "en"; any other text, the empty one included, is passed on.
std::string_view LangOrDefault(const char* lang) { return lang ? std::string_view(lang) : std::string_view("en"); }

}  // namespace

extern "C" {

int ORL_Open(const char* id, int openType) {
    return HandleFrame("ORL_Open", [&] { return PseudoPrinterManager::Open(id, openType); });
}

int ORL_OpenFile(const char* path) {
    return HandleFrame("ORL_OpenFile", [&] { return PseudoPrinterManager::OpenFile(path); });
}

int ORL_Close(int handle) {
    static const char* const kFn = "ORL_Close";
    // A handle that names no open printer is logged and closes with 0.
    return HandleCall(
        kFn, handle, true, [&] { ORL_LOG(kFn, "handle %d", handle); }, [](PseudoPrinter& p) { return p.Deactivate(); },
        [] {
            ORL_LOG(kFn, "error: handle not found");
            return kPrnNoError;
        },
        [] {});
}

int ORL_GetMPSList(int handle, int MPSListID, int* size, char* buf, const char* lang) {
    static const char* const kFn = "ORL_GetMPSList";
    return TextFrame(
        kFn, handle, size, buf,
        [&] {
            // "buf %p, buf %p": the first pointer is size, by contract.
            ORL_LOG(kFn, "handle %d, MPSListID %d, buf %p, buf %p, lang %s", handle, MPSListID, Ptr(size), Ptr(buf),
                    TextOrNull(lang));
        },
        [&](PseudoPrinter& p) { return p.GetMPSList(MPSListID, LangOrDefault(lang)); });
}

int ORL_GetMPSListXML(int handle, int* size, char* buf) {
    static const char* const kFn = "ORL_GetMPSListXML";
    return TextFrame(
        kFn, handle, size, buf,
        [&] {
            // "buf %p, buf %p": the first pointer is size, by contract.
            ORL_LOG(kFn, "handle %d, buf %p, buf %p", handle, Ptr(size), Ptr(buf));
        },
        [&](PseudoPrinter& p) { return p.GetMPSListXML(); });
}

int ORL_WriteIccProfileToFile(int handle, int bank, int pmi, int ICCProfileTypeID, const char* path) {
    static const char* const kFn = "ORL_WriteIccProfileToFile";
    return CodeFrame(
        kFn, handle,
        [&] {
            ORL_LOG(kFn, "handle %d, bank #%d, pmi %d, ICCProfileTypeID %d, path %s", handle, bank, pmi,
                    ICCProfileTypeID, TextOrNull(path));
        },
        [&](PseudoPrinter& p) { return p.WriteIccProfileToFile(bank, pmi, ICCProfileTypeID, util::Utf8ToWide(path)); },
        path != nullptr);
}

int ORL_WriteAllIccProfilesToFile(int handle, const char* path) {
    static const char* const kFn = "ORL_WriteAllIccProfilesToFile";
    return CodeFrame(
        kFn, handle, [&] { ORL_LOG(kFn, "handle %d, path %s", handle, TextOrNull(path)); },
        [&](PseudoPrinter& p) { return p.WriteAllIccProfilesToFile(util::Utf8ToWide(path)); }, path != nullptr);
}

int ORL_GetMPSData(int handle, int bank, int pmi, int MPSDataID, int* size, char* buf, const char* lang) {
    static const char* const kFn = "ORL_GetMPSData";
    return TextFrame(
        kFn, handle, size, buf,
        [&] {
            // "buf %p, buf %p": the first pointer is size, by contract.
            ORL_LOG(kFn, "handle %d, bank #%d, pmi %d, MPSDataID %d, buf %p, buf %p, lang %s", handle, bank, pmi,
                    MPSDataID, Ptr(size), Ptr(buf), TextOrNull(lang));
        },
        [&](PseudoPrinter& p) { return p.GetMPSData(bank, pmi, MPSDataID, LangOrDefault(lang)); });
}

int ORL_GetMPSDataXML(int handle, int bank, int XmlDataID, int* size, char* buf) {
    static const char* const kFn = "ORL_GetMPSDataXML";
    return TextFrame(
        kFn, handle, size, buf,
        [&] {
            // "buf %p, buf %p": the first pointer is size, by contract.
            ORL_LOG(kFn, "handle %d, bank #%d, XmlDataID %d, buf %p, buf %p", handle, bank, XmlDataID, Ptr(size),
                    Ptr(buf));
        },
        [&](PseudoPrinter& p) { return p.GetMPSDataXML(bank, XmlDataID); });
}

int ORL_ExportTRVFile(int handle) {
    // Not supported: the handle is only logged, and the result is -6 whatever happens.
    Quietly([&] { ORL_LOG("ORL_ExportTRVFile", "handle %d", handle); });
    return kPrnErrorNotSupported;
}

int ORL_AddReceiver(int handle, ReceiverFunc func, void* context) {
    static const char* const kFn = "ORL_AddReceiver";
    return CodeFrame(
        kFn, handle, [&] { ORL_LOG(kFn, "handle %d, func %p, context %p", handle, Ptr(func), Ptr(context)); },
        [&](PseudoPrinter& p) { return p.AddReceiver(func, context); });
}

int ORL_RemoveReceiver(int handle, ReceiverFunc func) {
    static const char* const kFn = "ORL_RemoveReceiver";
    return CodeFrame(
        kFn, handle, [&] { ORL_LOG(kFn, "handle %d, func %p", handle, Ptr(func)); },
        [&](PseudoPrinter& p) { return p.RemoveReceiver(func); });
}

const char* ORL_GetRawTrv(int handle) {
    static const char* const kFn = "ORL_GetRawTrv";
    return RawPointerFrame(kFn, handle, [&] { ORL_LOG(kFn, "handle %d", handle); });
}

const char* ORL_GetRawZel(int handle) {
    static const char* const kFn = "ORL_GetRawZel";
    return RawPointerFrame(kFn, handle, [&] { ORL_LOG(kFn, "handle %d", handle); });
}

int ORL_StartMonitoring(int handle) {
    static const char* const kFn = "ORL_StartMonitoring";
    return CodeFrame(
        kFn, handle, [&] { ORL_LOG(kFn, "handle %d", handle); }, [](PseudoPrinter& p) { return p.StartMonitoring(); });
}

int ORL_StopMonitoring(int handle) {
    static const char* const kFn = "ORL_StopMonitoring";
    return CodeFrame(
        kFn, handle, [&] { ORL_LOG(kFn, "handle %d", handle); }, [](PseudoPrinter& p) { return p.StopMonitoring(); });
}

int ORL_Update(int handle) {
    static const char* const kFn = "ORL_Update";
    return CodeFrame(
        kFn, handle, [&] { ORL_LOG(kFn, "handle %d", handle); }, [](PseudoPrinter& p) { return p.Update(); });
}

}  // extern "C"
