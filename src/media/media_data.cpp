#include "media/media_data.h"

#include <algorithm>
#include <string>

#include "media/tree_path.h"
#include "util/int_text.h"
#include "util/logger.h"
#include "util/split.h"

using boost::property_tree::ptree;

namespace {
const std::size_t kMaxReservedBanks = 1024;
}

MediaData::MediaData() { pmisByBank_[0]; }

MediaData::~MediaData() {}

void MediaData::Update() {
    banks_.clear();  // keeps its reserved room
    pmisByBank_.clear();
    pmisByBank_[0];
    if (!list_) return;
    const ptree& tree = list_->GetPtree();

    // A failure anywhere below stops the rebuild silently; what was built
    // so far stays.
    try {
        // The count is only a hint for the room to reserve, but a count that
        // is not a whole non-negative int ends the rebuild with no banks.
        static const std::string& countPath = TagPathMap.at(3);
        boost::optional<std::string> countText = list_->GetValue(countPath);
        if (countText) {
            int count = 0;
            if (!util::ParseStrictInt(*countText, count) || count < 0) return;
            // The server's number only sizes the reservation; it is capped so
            // that a wild count cannot reserve gigabytes.
            const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(count), kMaxReservedBanks);
            if (banks_.capacity() < room) banks_.reserve(room);
        }

        const ptree* data = media::FindFirstChild(tree, kData);
        if (data == nullptr) return;
        std::vector<std::string> pieces;
        for (const ptree::value_type& entry : *data) {
            if (entry.first != kCps) continue;
            const ptree* bankNode = media::FindFirstChild(entry.second, kBankNo);
            if (bankNode == nullptr) continue;
            const int bank = util::ParseLeadingInt(bankNode->data());
            banks_.push_back(bank);

            const ptree* pmiNode = media::FindFirstChild(entry.second, kAllPmi);
            if (pmiNode == nullptr) continue;
            pieces.clear();
            util::Split(pmiNode->data(), ',', pieces);
            if (pieces.empty()) continue;  // no entry for a bank without numbers
            std::vector<int>& pmis = pmisByBank_[bank];
            if (pmis.empty()) pmis.reserve(pieces.size());  // a repeated bank grows as usual
            for (const std::string& piece : pieces) pmis.push_back(util::ParseLeadingInt(piece));
        }
    } catch (...) {
    }
}

std::string MediaData::MakeDataKey(int bank, int type) {
    // std::to_string writes like a classic-locale stream: no grouping, '-' for negatives.
    return "bank_" + std::to_string(bank) + "-type_" + std::to_string(type);
}

PtreeData* MediaData::GetData(int bank, int type) const {
    const auto it = dataByKey_.find(DataKey(bank, type));
    return it == dataByKey_.end() ? nullptr : it->second.get();
}

void MediaData::SetData(XmlData* data, int bank, int type) {
    boost::shared_ptr<PtreeData> owner(data);  // owns data even if the store below throws
    SetData(owner, bank, type);
}

void MediaData::SetData(const boost::shared_ptr<PtreeData>& data, int bank, int type) {
    dataByKey_[DataKey(bank, type)] = data;
}

const std::vector<int>& MediaData::GetPMI(int bank) const {
    std::map<int, std::vector<int>>::const_iterator it = pmisByBank_.find(bank);
    if (it != pmisByBank_.end()) return it->second;
    ORL_LOG("MediaData::GetPMI", "error: bank not found. bank: %d", bank);
    return pmisByBank_.at(0);
}
