#pragma once
// The record of one printer as the server reports it, the result of the
// server queries, and the three key predicates of an open.
#include <string>

#include <boost/shared_ptr.hpp>

#include "ORL_MDL.h"  // OpenType

class PseudoPrinter;

struct PrinterInfo {
    std::string queueName;
    std::string IP;
    std::string serial;  // empty for an uploaded package file
    std::string modelName;
    std::string firm;
    std::string id;  // parse id of an uploaded package file
    std::string serverAddress;
    int serverPort = 0;
};

// The result of a server query: result 0 with a filled record, or a negative
// result code (the record then carries nothing of use).
struct PrinterQueryResult {
    int result;
    PrinterInfo info;

    PrinterQueryResult(int r, const PrinterInfo& i) : result(r), info(i) {}
};

// True for an open type the key of ORL_Open may have.
inline bool IsValidOpenType(int openType) {
    return openType == kOpenTypeIP || openType == kOpenTypeQueueName || openType == kOpenTypeSerial;
}

// Predicates over a table entry and a key: the named field of the entry's
// record equals the key byte for byte.
typedef bool (*PrinterMatch)(const boost::shared_ptr<PseudoPrinter>& entry, const std::string& key);
bool MatchIP(const boost::shared_ptr<PseudoPrinter>& entry, const std::string& key);
bool MatchQueueName(const boost::shared_ptr<PseudoPrinter>& entry, const std::string& key);
bool MatchSerial(const boost::shared_ptr<PseudoPrinter>& entry, const std::string& key);

// The predicate of an open type; null for an open type that is not one of the three.
PrinterMatch MatchFor(int openType);
