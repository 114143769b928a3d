#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "media/ptree_data.h"
#include "media/tag_path_map.h"
#include "media/xml_data.h"

// The media documents of one printer: the media list with its bank index, and
// the bank documents keyed by bank and document type.  No lock inside: the
// owning printer's media mutex covers every call and every pointer or
// reference handed out.
//
// Every document stored is an XmlData; GetData's result and list_ may be cast
// to XmlData (static_cast) to reach GetAttributedString.
class MediaData {
public:
    MediaData();
    virtual ~MediaData();
    MediaData(const MediaData&) = delete;
    MediaData& operator=(const MediaData&) = delete;

    // Rebuilds banks_ and the PMI index from list_; call right after list_
    // has been replaced by a newly loaded document.
    void Update();
    // The text form of a document's key, "bank_<bank>-type_<type>" (e.g.
    // bank_3-type_1, bank_-1-type_2).  Documents are stored under the number
    // pair itself, which names the same document without building a text.
    static std::string MakeDataKey(int bank, int type);
    // The document stored for bank and type, or null; valid until SetData
    // replaces that key.
    PtreeData* GetData(int bank, int type) const;
    // Takes ownership of data (a newly loaded document) and stores it for bank
    // and type, releasing the document stored there before.
    void SetData(XmlData* data, int bank, int type);
    void SetData(const boost::shared_ptr<PtreeData>& data, int bank, int type);
    // The PMIs of bank in list order, or bank 0's list (logged) when the bank
    // is not in the index; valid until the next Update.
    const std::vector<int>& GetPMI(int bank) const;
    // True when at least one bank document is stored.
    bool HasBankData() const { return !dataByKey_.empty(); }

    // The current media list document; empty until the first successful
    // download.  The printer replaces it and then calls Update.
    boost::shared_ptr<PtreeData> list_;
    // Bank number of every accepted "cps" entry, in list order, duplicates
    // included (read-only for callers).
    std::vector<int> banks_;

private:
    typedef std::pair<int, int> DataKey;  // bank, document type
    std::map<DataKey, boost::shared_ptr<PtreeData>> dataByKey_;
    std::map<int, std::vector<int>> pmisByBank_;  // always holds bank 0
};
