#pragma once
// One opened printer, or one opened package file: its record, its place
// among the users of the notification listener, its media documents with
// their requests, its notification receivers and its cross-process lock.
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include <boost/asio/ip/udp.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include "ORL_MDL.h"
#include "printer/printer_info.h"

class MediaData;
class PrinterLock;
class PtreeData;

// The result of the four text operations: a result code and a copy of the
// text found (empty unless result is 0), taken while the media mutex was held.
struct StringResult {
    int result = kPrnNoError;
    std::string value;

    StringResult() = default;
    StringResult(int r, const std::string& v = std::string()) : result(r), value(v) {}
};

// The result of an attribute-word request: 0, -7 or -11, and the word (0
// unless the result is 0).
struct AttributesResult {
    int result = kPrnNoError;
    unsigned int attributes = 0;
};

// Attribute-word bits.
const unsigned int kAttrLocked = 0x10;
const unsigned int kAttrMonitorable = 0x20;

// Polling periods of the monitoring calls.
const int kUpdatePollIntervalMs = 2000;
const int kStopPollIntervalMs = 500;

// Highest bank number an ICC profile request may name.
const int kMaxIccBank = 30;

class PseudoPrinter : public boost::enable_shared_from_this<PseudoPrinter> {
public:
    explicit PseudoPrinter(const PrinterInfo& info);
    virtual ~PseudoPrinter();
    PseudoPrinter(const PseudoPrinter&) = delete;
    PseudoPrinter& operator=(const PseudoPrinter&) = delete;

    // The record given at construction; never changes, so it needs no lock.
    const PrinterInfo& Info() const { return info_; }
    // True while the printer is open; readable without any lock.
    bool IsActive() const { return active_.load(); }

    // Session (pseudo_printer.cpp).
    int Activate();
    int Deactivate();
    std::string GetMediaPath() const;

    // Media requests (pseudo_printer_media.cpp).  The two fetches expect the
    // caller to hold mediaMutex_; the text operations take it themselves.
    int FetchMediaList();
    int FetchMPSData(int bank, int type);
    StringResult GetMPSList(int MPSListID, std::string_view lang);
    StringResult GetMPSData(int bank, int pmi, int MPSDataID, std::string_view lang);
    StringResult GetMPSDataXML(int bank, int type);
    StringResult GetMPSListXML();

    // ICC profiles (pseudo_printer_icc.cpp).
    int WriteIccProfileToFile(int bank, int pmi, int iccProfileTypeId, const std::wstring& folder);
    int WriteIccProfileToFile(int bank, int pmi, int iccProfileTypeId, const std::string& folder);
    int WriteAllIccProfilesToFile(const std::wstring& folder);

    // Notification receivers (pseudo_printer_receivers.cpp).
    int AddReceiver(ReceiverFunc func, void* context);
    int RemoveReceiver(ReceiverFunc func);
    void Notify(int handle, const boost::asio::ip::udp::endpoint& sender,
                const boost::property_tree::ptree& notification);
    void NotifyReceivers(int handle, std::string xml, int type) const;

    // Monitoring (pseudo_printer_monitoring.cpp).
    AttributesResult GetAttributes() const;
    int StartMonitoring();
    int StopMonitoring();
    int Update();

private:
    typedef std::map<ReceiverFunc, void*> ReceiverMap;
    typedef std::chrono::steady_clock::time_point Ticks;

    // The two fetches against one reading of the document clock, taken once
    // per call and read again only after a download (which takes time); the
    // bank fetch also hands back the document it found or loaded (null
    // unless the result is 0).
    int FetchMediaList(Ticks& now);
    int FetchMPSData(int bank, int type, Ticks now, PtreeData*& document);

    const PrinterInfo info_;

    boost::mutex activeMutex_;         // serialises Activate and Deactivate
    std::atomic<bool> active_{false};  // written under activeMutex_ only
    // Whether this printer's start of the notification listener succeeded:
    // the printer counts as a listener user exactly while this is true.
    // Guarded by activeMutex_.
    bool listening_ = false;

    boost::mutex mediaMutex_;  // guards media_ and every media download
    boost::shared_ptr<MediaData> media_;

    mutable boost::mutex receiversMutex_;  // guards receivers_
    ReceiverMap receivers_;

    boost::mutex lockMutex_;  // guards lock_; stands alone in the lock order
    boost::shared_ptr<PrinterLock> lock_;
};

// Creates dir and every missing folder above it: 0 when they exist
// afterwards, -3 when the file system refuses, -9999 for any other failure.
int CreateDirectories(const boost::filesystem::path& dir);
