#include "bench/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <valgrind/callgrind.h>

#include "ORL_MDL.h"

namespace bench {

// Takes the vector by value, so sorting leaves the caller's samples in their order. An even count
// averages the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void PrintFigure(const std::string& name, double value, double floor, const std::string& unit,
                 const std::string& goal) {
    std::printf("%-52s %10.1f %-8s floor %10.1f %-8s ratio %5.2fx", (name + ":").c_str(), value, unit.c_str(), floor,
                unit.c_str(), floor > 0 ? value / floor : 0.0);
    if (!goal.empty()) std::printf("  (goal %s)", goal.c_str());
    std::printf("\n");
    std::fflush(stdout);
}

void PrintValue(const std::string& name, double value, const std::string& unit) {
    std::printf("%-52s %10.1f %s\n", (name + ":").c_str(), value, unit.c_str());
    std::fflush(stdout);
}

namespace {

// The text between the first occurrence of open and the end of the last
// occurrence of close.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const std::size_t begin = text.find(open);
    const std::size_t end = text.rfind(close);
    if (begin == std::string::npos || end == std::string::npos) return std::string();
    return text.substr(begin, end + close.size() - begin);
}

}  // namespace

std::string LargeMediaList() {
    // The sample list, then further bank entries up to about 11 KB.
    std::string list = orltest::ReadSampleFile("printers/VX2400117/media.xml");
    const std::size_t end = list.rfind("</data>");
    std::string entries;
    // Both sizes count towards the limit, so the result passes 11 KB by less than one entry.
    for (int bank = 10; list.size() + entries.size() < 11 * 1024; ++bank) {
        entries += "  <cps>\n    <bankNo>" + std::to_string(bank) + "</bankNo>\n    <cpsName>Extra-" +
                   std::to_string(bank) + "</cpsName>\n    <allPmi>1,2,3,4</allPmi>\n  </cps>\n";
    }
    list.insert(end, entries);
    return list;
}

std::string LargeBankMedia() {
    // The sample bank document, then copies of its print modes with further
    // numbers up to about 10 KB.
    std::string bank = orltest::ReadSampleFile("printers/VX2400117/bank1/media.xml");
    const std::string modes = Between(bank, "<ModeInfo>", "</ModeInfo>");
    const std::size_t end = bank.rfind("</data>");
    std::string extra;
    int pmi = 100;
    while (bank.size() + extra.size() < 10 * 1024) {
        std::string more = modes;
        // Numbering runs on across the copies, so none repeats among them. For a number 1, at + 5
        // skips the opening tag, close - at - 5 is 1, and that one character becomes 101, the
        // first number given out.
        for (std::size_t at = more.find("<PMI>"); at != std::string::npos; at = more.find("<PMI>", at + 1)) {
            const std::size_t close = more.find("</PMI>", at);
            more.replace(at + 5, close - at - 5, std::to_string(++pmi));
        }
        extra += "  " + more + "\n";
    }
    bank.insert(end, extra);
    return bank;
}

void UseLargeDocuments(orltest::MediaServer& server) {
    server.SetDocument(orltest::DocumentRef::MediaList(orltest::kSerialA), LargeMediaList());
    server.SetDocument(orltest::DocumentRef::BankMedia(orltest::kSerialA, 1), LargeBankMedia());
}

int OpenSerial(const char* serial) {
    const int handle = ORL_Open(serial, kOpenTypeSerial);
    if (handle <= 0) {
        std::fprintf(stderr, "bench: ORL_Open(%s) gave %d\n", serial, handle);
        // Status 2 is also what the figures return on failure. std::exit does not destroy the
        // caller's local objects, such as its MediaServer.
        std::exit(2);
    }
    return handle;
}

int OpenPackage() {
    const int handle = ORL_OpenFile(orltest::SamplePackagePath().c_str());
    if (handle <= 0) {
        std::fprintf(stderr, "bench: ORL_OpenFile gave %d\n", handle);
        std::exit(2);
    }
    return handle;
}

bool UnderValgrind() { return RUNNING_ON_VALGRIND != 0; }

// Make the measured call once before this, as CachedReads does, so that a document download stays
// out of the count.
void CountStart() { CALLGRIND_ZERO_STATS; }

void CountEnd(const char* name) { CALLGRIND_DUMP_STATS_AT(name); }

}  // namespace bench
