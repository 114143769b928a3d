#pragma once
// The figures of the end-to-end benchmark program, one function each; each
// prints its lines and returns the program's exit code.

namespace bench {

int CachedReads();          // cached_reads.cpp
int ThreadScaling();        // thread_scaling.cpp
int ColdRead();             // cold_read.cpp
int NotificationLatency();  // notification_latency.cpp
int PrinterMemory();        // printer_memory.cpp
int LoggedReads();          // logged_reads.cpp

}  // namespace bench
