// A media document as a reply body: the load, every item id's lookup (plain
// and by language and print mode), and the bank index built from a list.
#include <string>

#include <boost/make_shared.hpp>

#include "fuzz_target.h"
#include "media/media_data.h"
#include "media/tag_path_map.h"
#include "media/xml_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    boost::shared_ptr<XmlData> document = boost::make_shared<XmlData>();
    try {
        document->Load(std::string(reinterpret_cast<const char*>(data), size));
    } catch (...) {
        return 0;  // does not parse: the caller discards it
    }
    for (const auto& pair : kTagPathPairs) {
        document->Get(pair.second);
        for (const char* lang : {"", "en", "de", "ja-JP"}) {
            for (int pmi : {0, 1, 2}) document->GetAttributedString(pair.second, lang, pmi);
        }
    }
    MediaData media;
    media.list_ = document;
    media.Update();
    for (int bank : media.banks_) media.GetPMI(bank);
    media.GetPMI(0);
    return 0;
}

std::vector<std::string> GeneratedInputs() {
    // 200,000 levels, 1.4 MB: once a crash in the XML reader.
    std::string deep;
    deep.reserve(1400000);
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    std::string wide = "<data>";
    for (int i = 0; i < 20000; ++i) wide += "<cps><bankNo>" + std::to_string(i) + "</bankNo><allPmi>1,2</allPmi></cps>";
    wide += "<count>20000</count></data>";
    return {deep, wide};
}
