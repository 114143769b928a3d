// A printer's media requests: the media list and the bank documents, each
// kept for 500 ms, and the four text operations answered from them.
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "media/media_data.h"
#include "media/tag_path_map.h"
#include "media/xml_data.h"
#include "net/http_receiver.h"
#include "net/rest_api.h"
#include "printer/pseudo_printer.h"

namespace {

typedef std::map<std::string, std::string> Query;

// GET of the printer's media path; on 200 body holds the document.
int GetDocument(const PrinterInfo& info, const std::string& path, const Query& query, std::string& body) {
    std::string headers;
    HttpReceiver http;
    const int status = http.Get(info.serverAddress, info.serverPort, path, query, headers, body);
    // The exchange reads into generous room; the document keeps its text for
    // as long as it lives, so it keeps only the text's own size.
    if (status == 200) body.shrink_to_fit();
    return status;
}

}  // namespace

// The refreshed time is dropped here; only the result code goes back, and the list itself stays in
// media_.
int PseudoPrinter::FetchMediaList() {
    Ticks now = PtreeData::Now();
    return FetchMediaList(now);
}

// Loads the bank document into media_ for later calls and reports only the result code; the
// pointer is not passed on.
int PseudoPrinter::FetchMPSData(int bank, int type) {
    PtreeData* document = nullptr;
    return FetchMPSData(bank, type, PtreeData::Now(), document);
}

// On a successful download now is moved forward, so that a caller judges other documents by the
// time after the request. When the kept list is reused or the request fails, now is unchanged.
int PseudoPrinter::FetchMediaList(Ticks& now) {
    try {
        const boost::shared_ptr<PtreeData>& list = media_->list_;
        // An empty list is reused only while bank data is held. With neither, the server is asked
        // again even if the list is still fresh.
        if (list && (!list->IsEmpty() || media_->HasBankData()) && list->IsFresh(now)) return kPrnNoError;

        const Query query{{kFormatParam, kXmlFormat}, {kTypeParam, kMedia}};
        std::string body;
        if (GetDocument(info_, GetMediaPath(), query, body) != 200) return kPrnErrorMediaList;

        boost::shared_ptr<XmlData> document(new XmlData());
        document->Load(std::move(body));
        // The new list replaces the old one only after it has loaded, so a failed request or a
        // throwing Load leaves the previous list in place.
        media_->list_ = document;
        media_->Update();
        now = PtreeData::Now();
        return kPrnNoError;
    } catch (const std::bad_alloc&) {
        return kPrnErrorNoMemory;
    } catch (...) {
        return kPrnErrorUnexpected;
    }
}

// On success document points at an object owned through shared pointers, not by the caller. It
// must be used before mediaMutex_ is released, because a later fetch may replace it. On failure it
// is null.
int PseudoPrinter::FetchMPSData(int bank, int type, Ticks now, PtreeData*& document) {
    document = nullptr;
    // The list is brought up to date first, even if the bank document is fresh, and its error code
    // ends the call. This also advances the local now used for the freshness test below.
    const int listResult = FetchMediaList(now);
    if (listResult != kPrnNoError) return listResult;
    try {
        PtreeData* stored = media_->GetData(bank, type);
        if (stored && stored->IsFresh(now)) {
            document = stored;
            return kPrnNoError;
        }

        // Every type other than kMediaDocMedia is requested as kMecha.
        const Query query{{kBankParam, std::to_string(bank)},
                          {kFormatParam, kXmlFormat},
                          {kTypeParam, type == kMediaDocMedia ? kMedia : kMecha}};
        std::string body;
        if (GetDocument(info_, GetMediaPath(), query, body) != 200) return kPrnErrorRequestFailed;

        boost::shared_ptr<PtreeData> loaded(new XmlData());
        loaded->Load(std::move(body));
        media_->SetData(loaded, bank, type);
        document = loaded.get();
        return kPrnNoError;
    } catch (const std::bad_alloc&) {
        return kPrnErrorNoMemory;
    } catch (...) {
        return kPrnErrorUnexpected;
    }
}

StringResult PseudoPrinter::GetMPSList(int MPSListID, std::string_view lang) {
    const std::string* path = FindTagPath(MPSListID);
    if (!path) return StringResult(kPrnErrorUnknownId);

    // Held across the HTTP request as well as the lookup, so the text operations on one printer
    // wait for each other and no document changes while it is read.
    boost::mutex::scoped_lock lock(mediaMutex_);
    Ticks now = PtreeData::Now();
    const int fetched = FetchMediaList(now);
    if (fetched != kPrnNoError) return StringResult(fetched);
    // The cast relies on FetchMediaList storing nothing but an XmlData in list_.
    XmlData* list = static_cast<XmlData*>(media_->list_.get());
    const std::string* value = lang.empty() ? list->Get(*path) : list->GetAttributedString(*path, lang, 0);
    if (!value) return StringResult(kPrnErrorRequestFailed);
    return StringResult(kPrnNoError, *value);
}

StringResult PseudoPrinter::GetMPSData(int bank, int pmi, int MPSDataID, std::string_view lang) {
    const std::string* path = FindTagPath(MPSDataID);
    // Ids below 200 are refused even when they have a path. Ids 200 to 1999 read the media
    // document and 2000 upwards the mecha one: 1999 gives kMediaDocMedia, 2000 gives
    // kMediaDocMecha.
    if (!path || MPSDataID < 200) return StringResult(kPrnErrorUnknownId);
    const int type = MPSDataID < 2000 ? kMediaDocMedia : kMediaDocMecha;

    boost::mutex::scoped_lock lock(mediaMutex_);
    PtreeData* found = nullptr;
    const int fetched = FetchMPSData(bank, type, PtreeData::Now(), found);
    if (fetched != kPrnNoError) return StringResult(fetched);
    XmlData* document = static_cast<XmlData*>(found);
    // pmi matters only when a language is given; with an empty lang the path alone selects the
    // text.
    const std::string* value = lang.empty() ? document->Get(*path) : document->GetAttributedString(*path, lang, pmi);
    if (!value) return StringResult(kPrnErrorRequestFailed);
    return StringResult(kPrnNoError, *value);
}

StringResult PseudoPrinter::GetMPSDataXML(int bank, int type) {
    boost::mutex::scoped_lock lock(mediaMutex_);
    PtreeData* document = nullptr;
    const int fetched = FetchMPSData(bank, type, PtreeData::Now(), document);
    if (fetched != kPrnNoError) return StringResult(fetched);
    return StringResult(kPrnNoError, document->GetXmlText());
}

StringResult PseudoPrinter::GetMPSListXML() {
    boost::mutex::scoped_lock lock(mediaMutex_);
    Ticks now = PtreeData::Now();
    const int fetched = FetchMediaList(now);
    if (fetched != kPrnNoError) return StringResult(fetched);
    // The result is built before the lock's destructor runs, so the list cannot be replaced
    // meanwhile.
    return StringResult(kPrnNoError, media_->list_->GetXmlText());
}
