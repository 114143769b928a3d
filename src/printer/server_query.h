#pragma once
// The judging of the server's discovery reply and of its printer list,
// apart from the exchanges that fetch them (and so reachable from tests and
// fuzz targets without a server).
#include <string>

#include "printer/printer_info.h"

namespace printer {

// Judges a discovery reply as findServer does and logs its line: true, with
// *serverPort set, when the reply is a JSON object of an accepted version
// with a numeric "Port".  Throws std::invalid_argument for a version part
// that cannot be compared.
bool JudgeDiscoveryReply(const std::string& request, const std::string& reply, const std::string& serverAddress,
                         int* serverPort);

// Finds the record whose member for openType equals key in a printer-list
// body and copies its five strings into info; false when the body is no
// usable list, no record matches, or the matched record is unusable
// (a member missing, or a serial that cannot stand in a request path).
bool FindPrinterRecord(const std::string& body, const std::string& key, int openType, PrinterInfo& info);

}  // namespace printer
