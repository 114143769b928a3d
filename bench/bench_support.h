#pragma once
// Shared pieces of the end-to-end benchmarks: timing in batches, medians,
// the printed figure lines, the stand-in server with larger documents, and
// printers opened through the C interface.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support/mediaserver_fixture.h"

namespace bench {

typedef std::chrono::steady_clock Clock;

// Nanoseconds spent by `calls` runs of body.
template <class Body>
double BatchNanos(int calls, Body body) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < calls; ++i) body();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

double Median(std::vector<double> values);

// One figure beside its floor: "<name>: <value> <unit>, floor <floor> <unit>,
// ratio <value / floor>x (goal <goal>)".  A goal below 0 is left out.
void PrintFigure(const std::string& name, double value, double floor, const std::string& unit, const std::string& goal);
// A measured number without a floor.
void PrintValue(const std::string& name, double value, const std::string& unit);

// Text documents about as large as real printers send: a media list of
// about 11 KB and a bank document of about 10 KB, built from the samples.
std::string LargeMediaList();
std::string LargeBankMedia();

// Gives sample printer A the large documents above (list and bank 1).
void UseLargeDocuments(orltest::MediaServer& server);

// Opens a sample printer by serial; exits the program when that fails.
int OpenSerial(const char* serial);
// Opens the sample package file (a new handle each time); exits on failure.
int OpenPackage();

// True when running under valgrind (instruction counts are taken then).
bool UnderValgrind();
// Marks the start and the end of a counted stretch for callgrind: the
// counters are zeroed, and the end dumps them under name.  No effect outside
// valgrind.
void CountStart();
void CountEnd(const char* name);

}  // namespace bench
