// Cost of the lookups behind every ORL_GetMPSData call, on a sample bank
// document: a repeated plain lookup and a repeated language lookup must cost
// one map search, never a tree walk.
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "media/tag_path_map.h"
#include "media/xml_data.h"
#include "util/string_format.h"

namespace {

const char* const kBankDocument = ORL_SOURCE_DIR "/tools/mediaserver/data/printers/VX2400117/bank1/media.xml";

// Parsed on the first call and shared by both lookup benchmarks, so their passes repeat a lookup
// on one object. It is never deleted.
XmlData& Document() {
    static XmlData* doc = [] {
        std::ifstream in(kBankDocument, std::ios::binary);
        XmlData* d = new XmlData;
        d->Load(in);
        return d;
    }();
    return *doc;
}

// The file is read into memory first, so disk access is not timed. Each pass does include copying
// the text into a stream and building and destroying the document.
void BM_LoadBankDocument(benchmark::State& state) {
    std::ifstream in(kBankDocument, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    for (auto _ : state) {
        std::istringstream s(xml);
        XmlData doc;
        doc.Load(s);
        benchmark::DoNotOptimize(doc.IsEmpty());
    }
}
BENCHMARK(BM_LoadBankDocument);

void BM_RepeatedPlainLookup(benchmark::State& state) {
    // Fetched once, outside the loop, so finding the path by its id is not part of the timing.
    const std::string& path = TagPathMap.at(204);
    for (auto _ : state) benchmark::DoNotOptimize(Document().Get(path));
}
BENCHMARK(BM_RepeatedPlainLookup);

void BM_RepeatedLanguageLookup(benchmark::State& state) {
    const std::string& path = TagPathMap.at(204);
    for (auto _ : state) benchmark::DoNotOptimize(Document().GetAttributedString(path, "de", 1));
}
BENCHMARK(BM_RepeatedLanguageLookup);

// Times the formatting of a line with the same fields as the entry line in logged_reads.cpp; size
// only supplies an address to print.
void BM_StringFormatLogLine(benchmark::State& state) {
    int size = 256;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            util::StringFormat("handle %d, bank #%d, pmi %d, MPSDataID %d, buf %p, buf %p, lang %s", 3, 1, 2, 204,
                               static_cast<void*>(&size), nullptr, "en"));
}
BENCHMARK(BM_StringFormatLogLine);

}  // namespace

BENCHMARK_MAIN();
