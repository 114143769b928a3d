// The exported C functions: each logs its arguments, checks its pointers,
// finds the printer of its handle, runs one printer or manager operation,
// applies the text-buffer convention where it hands text back, logs its
// result and returns it.  No exception ever leaves one of them.
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include <boost/shared_ptr.hpp>

#include "ORL_MDL.h"
#include "printer/printer_manager.h"
#include "printer/pseudo_printer.h"
#include "util/logger.h"
#include "util/text_convert.h"

namespace {

typedef boost::shared_ptr<PseudoPrinter> PrinterPtr;

const char* TextOrNull(const char* text) { return text ? text : "(null)"; }

// Client pointers as the log shows them.
const void* Ptr(const void* p) { return p; }
const void* Ptr(ReceiverFunc f) { return reinterpret_cast<const void*>(f); }

// The one exception guard of every export: runs body, turning an allocation
// failure into -1 and any other exception into -9999.  onFailure (when given)
// runs for those two results, before the guard returns them.
template <class Body>
int Guarded(Body body, void (*onFailure)(int code, void* arg) = nullptr, void* arg = nullptr) {
    int code;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        code = kPrnErrorNoMemory;
    } catch (...) {
        code = kPrnErrorUnexpected;
    }
    if (onFailure) {
        try {
            onFailure(code, arg);
        } catch (...) {
        }
    }
    return code;
}

// Exit line after an exception; a failure to log is dropped.
void LogResultQuietly(int code, void* function) { ORL_LOG(static_cast<const char*>(function), "result: %d", code); }

// The text-buffer convention applied to a finished operation.
struct TextBuffer {
    int* size;
    char* buf;
    int capacity;  // *size on entry

    // A failed call: *size = 0 and an empty buf (when there is room for it).
    void Fail() {
        if (buf && capacity >= 1) buf[0] = '\0';
        *size = 0;
    }

    int Deliver(const StringResult& r) {
        if (r.result != kPrnNoError) {
            Fail();
            return r.result;
        }
        if (r.value.size() >= static_cast<std::size_t>(INT_MAX)) {
            Fail();
            return kPrnErrorUnexpected;
        }
        const int n = static_cast<int>(r.value.size());
        if (buf && n < capacity) {
            std::memcpy(buf, r.value.c_str(), static_cast<std::size_t>(n) + 1);
            return kPrnNoError;
        }
        *size = n + 1;
        return kPrnErrorBufferTooSmall;
    }
};

struct TextFailure {
    TextBuffer* text;
    const char* function;
};

void OnTextFailure(int code, void* arg) {
    TextFailure* f = static_cast<TextFailure*>(arg);
    if (f->text->size) f->text->Fail();
    ORL_LOG(f->function, "result: %d", code);
}

// The whole frame of a text function: entry line, size check, lookup, the
// operation and the buffer convention.  An exception anywhere in it, the
// entry line included, leaves *size = 0 and an empty buf.
template <class Entry, class Operation>
int TextFrame(const char* function, int handle, int* size, char* buf, Entry entry, Operation op) {
    // A size query (buf NULL) does not read the incoming *size.
    TextBuffer text{size, buf, (size && buf) ? *size : 0};
    TextFailure failure{&text, function};
    return Guarded(
        [&]() -> int {
            entry();
            if (!size) {
                ORL_LOG(function, "error: bad param");
                return kPrnErrorBadParam;
            }
            int code;
            PrinterPtr printer = printer::GetPrinterByHandle(handle);
            if (!printer) {
                text.Fail();
                code = kPrnErrorHandleNotFound;
            } else {
                code = text.Deliver(op(*printer));
            }
            ORL_LOG(function, "result: %d", code);
            return code;
        },
        OnTextFailure, &failure);
}

// Steps 3 to 6 of the functions that return a plain code.
template <class Operation>
int CodeFrame(const char* function, int handle, Operation op) {
    return Guarded(
        [&]() -> int {
            int code;
            PrinterPtr printer = printer::GetPrinterByHandle(handle);
            code = printer ? op(*printer) : kPrnErrorHandleNotFound;
            ORL_LOG(function, "result: %d", code);
            return code;
        },
        LogResultQuietly, const_cast<char*>(function));
}

template <class Opener>
int OpenFrame(const char* function, Opener open) {
    int result = Guarded(open);
    try {
        if (result > 0)
            ORL_LOG(function, "handle %d", result);
        else
            ORL_LOG(function, "error: %d", result);
    } catch (...) {
    }
    return result;
}

const char* RawData(const char* function, int handle) {
    Guarded(
        [&]() -> int {
            ORL_LOG(function, "handle %d", handle);
            const int code = printer::GetPrinterByHandle(handle) ? kPrnNoError : kPrnErrorHandleNotFound;
            ORL_LOG(function, "result: %d", code);
            return code;
        },
        LogResultQuietly, const_cast<char*>(function));
    return nullptr;
}

std::string LangOrDefault(const char* lang) { return lang ? std::string(lang) : std::string("en"); }

}  // namespace

extern "C" {

int ORL_Open(const char* id, int openType) {
    return OpenFrame("ORL_Open", [&]() { return PseudoPrinterManager::Open(id, openType); });
}

int ORL_OpenFile(const char* path) {
    return OpenFrame("ORL_OpenFile", [&]() { return PseudoPrinterManager::OpenFile(path); });
}

int ORL_Close(int handle) {
    static const char* const kFn = "ORL_Close";
    return Guarded(
        [&]() -> int {
            ORL_LOG(kFn, "handle %d", handle);
            int code = kPrnNoError;
            if (PrinterPtr printer = printer::GetPrinterByHandle(handle))
                code = printer->Deactivate();
            else
                ORL_LOG(kFn, "error: handle not found");
            ORL_LOG(kFn, "result: %d", code);
            return code;
        },
        LogResultQuietly, const_cast<char*>(kFn));
}

int ORL_GetMPSList(int handle, int MPSListID, int* size, char* buf, const char* lang) {
    static const char* const kFn = "ORL_GetMPSList";
    return TextFrame(
        kFn, handle, size, buf,
        [&]() {
            ORL_LOG(kFn, "handle %d, MPSListID %d, buf %p, buf %p, lang %s", handle, MPSListID, Ptr(size), Ptr(buf),
                    TextOrNull(lang));
        },
        [&](PseudoPrinter& p) { return p.GetMPSList(MPSListID, LangOrDefault(lang)); });
}

int ORL_GetMPSListXML(int handle, int* size, char* buf) {
    static const char* const kFn = "ORL_GetMPSListXML";
    return TextFrame(
        kFn, handle, size, buf, [&]() { ORL_LOG(kFn, "handle %d, buf %p, buf %p", handle, Ptr(size), Ptr(buf)); },
        [&](PseudoPrinter& p) { return p.GetMPSListXML(); });
}

int ORL_WriteIccProfileToFile(int handle, int bank, int pmi, int ICCProfileTypeID, const char* path) {
    static const char* const kFn = "ORL_WriteIccProfileToFile";
    return Guarded([&]() -> int {
        ORL_LOG(kFn, "handle %d, bank #%d, pmi %d, ICCProfileTypeID %d, path %s", handle, bank, pmi, ICCProfileTypeID,
                TextOrNull(path));
        if (!path) {
            ORL_LOG(kFn, "error: bad param");
            return kPrnErrorBadParam;
        }
        return CodeFrame(kFn, handle, [&](PseudoPrinter& p) {
            return p.WriteIccProfileToFile(bank, pmi, ICCProfileTypeID, util::Utf8ToWide(path));
        });
    });
}

int ORL_WriteAllIccProfilesToFile(int handle, const char* path) {
    static const char* const kFn = "ORL_WriteAllIccProfilesToFile";
    return Guarded([&]() -> int {
        ORL_LOG(kFn, "handle %d, path %s", handle, TextOrNull(path));
        if (!path) {
            ORL_LOG(kFn, "error: bad param");
            return kPrnErrorBadParam;
        }
        return CodeFrame(kFn, handle,
                         [&](PseudoPrinter& p) { return p.WriteAllIccProfilesToFile(util::Utf8ToWide(path)); });
    });
}

int ORL_GetMPSData(int handle, int bank, int pmi, int MPSDataID, int* size, char* buf, const char* lang) {
    static const char* const kFn = "ORL_GetMPSData";
    return TextFrame(
        kFn, handle, size, buf,
        [&]() {
            ORL_LOG(kFn, "handle %d, bank #%d, pmi %d, MPSDataID %d, buf %p, buf %p, lang %s", handle, bank, pmi,
                    MPSDataID, Ptr(size), Ptr(buf), TextOrNull(lang));
        },
        [&](PseudoPrinter& p) { return p.GetMPSData(bank, pmi, MPSDataID, LangOrDefault(lang)); });
}

int ORL_GetMPSDataXML(int handle, int bank, int XmlDataID, int* size, char* buf) {
    static const char* const kFn = "ORL_GetMPSDataXML";
    return TextFrame(
        kFn, handle, size, buf,
        [&]() {
            ORL_LOG(kFn, "handle %d, bank #%d, XmlDataID %d, buf %p, buf %p", handle, bank, XmlDataID, Ptr(size),
                    Ptr(buf));
        },
        [&](PseudoPrinter& p) { return p.GetMPSDataXML(bank, XmlDataID); });
}

int ORL_ExportTRVFile(int handle) {
    try {
        ORL_LOG("ORL_ExportTRVFile", "handle %d", handle);
    } catch (...) {
    }
    return kPrnErrorNotSupported;
}

int ORL_AddReceiver(int handle, ReceiverFunc func, void* context) {
    static const char* const kFn = "ORL_AddReceiver";
    return Guarded([&]() -> int {
        ORL_LOG(kFn, "handle %d, func %p, context %p", handle, Ptr(func), Ptr(context));
        return CodeFrame(kFn, handle, [&](PseudoPrinter& p) { return p.AddReceiver(func, context); });
    });
}

int ORL_RemoveReceiver(int handle, ReceiverFunc func) {
    static const char* const kFn = "ORL_RemoveReceiver";
    return Guarded([&]() -> int {
        ORL_LOG(kFn, "handle %d, func %p", handle, Ptr(func));
        return CodeFrame(kFn, handle, [&](PseudoPrinter& p) { return p.RemoveReceiver(func); });
    });
}

const char* ORL_GetRawTrv(int handle) { return RawData("ORL_GetRawTrv", handle); }

const char* ORL_GetRawZel(int handle) { return RawData("ORL_GetRawZel", handle); }

int ORL_StartMonitoring(int handle) {
    static const char* const kFn = "ORL_StartMonitoring";
    return Guarded([&]() -> int {
        ORL_LOG(kFn, "handle %d", handle);
        return CodeFrame(kFn, handle, [&](PseudoPrinter& p) { return p.StartMonitoring(); });
    });
}

int ORL_StopMonitoring(int handle) {
    static const char* const kFn = "ORL_StopMonitoring";
    return Guarded([&]() -> int {
        ORL_LOG(kFn, "handle %d", handle);
        return CodeFrame(kFn, handle, [&](PseudoPrinter& p) { return p.StopMonitoring(); });
    });
}

int ORL_Update(int handle) {
    static const char* const kFn = "ORL_Update";
    return Guarded([&]() -> int {
        ORL_LOG(kFn, "handle %d", handle);
        return CodeFrame(kFn, handle, [&](PseudoPrinter& p) { return p.Update(); });
    });
}

}  // extern "C"
