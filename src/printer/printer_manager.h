#pragma once
// The process's one table of opened printers, the one-time start-up, and the
// server discovery and printer query of an open.
#include <string>
#include <vector>

#include <boost/serialization/singleton.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include "printer/printer_info.h"
#include "printer/printer_table.h"

class PseudoPrinter;

class PseudoPrinterManager {
public:
    PseudoPrinterManager();
    virtual ~PseudoPrinterManager();
    PseudoPrinterManager(const PseudoPrinterManager&) = delete;
    PseudoPrinterManager& operator=(const PseudoPrinterManager&) = delete;

    // The singleton; IsGone is true once it has been destroyed (at unload).
    static PseudoPrinterManager& Instance();
    static bool IsGone();

    // ORL_Open and ORL_OpenFile: run the one-time start-up, log the
    // arguments and open.  A handle (1 or more) or a negative result code.
    static int Open(const char* id, int openType);
    static int OpenFile(const char* path);

    int OpenImpl(const char* id, int openType);
    int OpenFileImpl(const char* path);  // printer_manager_open_file.cpp

    // The printer of a handle while it is open; empty for a handle that names
    // no entry or a closed printer.
    boost::shared_ptr<PseudoPrinter> GetPrinter(int handle);

    // The lowest handle whose printer has this serial, open or closed; -10
    // when there is none.
    int FindHandleBySerial(const std::string& serial);

    // Appends an opened printer to the table under the mutex; returns its
    // handle.  Never call it with the mutex held.
    int AppendPrinter(const boost::shared_ptr<PseudoPrinter>& printer);

    // Server discovery and printer query (server_query.cpp).
    static bool findServer(const std::string& request, std::string* serverAddress, int* serverPort);
    static PrinterQueryResult QueryServer();
    static PrinterQueryResult QueryPrinter(const std::string& key, int openType);

private:
    // The manager mutex: serialises the opens, the appends, the serial search
    // and the exit.  Handle lookups read printers_ without it.
    boost::mutex mutex_;
    PrinterTable printers_;  // handle h is entry h - 1
};

namespace printer {

// GetPrinter of the singleton (empty once the singleton is gone).
boost::shared_ptr<PseudoPrinter> GetPrinterByHandle(int handle);

// The one-time start-up of the process: logger, banner, notification callback.
void OnceInit();

}  // namespace printer
