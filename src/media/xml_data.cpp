#include "media/xml_data.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "media/tag_path_map.h"
#include "media/tree_path.h"
#include "util/int_text.h"
#include "util/logger.h"

using boost::property_tree::ptree;

namespace {

const char kFunction[] = "XmlData::GetAttributedString";

std::string AsciiLower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// rfind with position 0 can match only at the start, so the rest of the text is not searched.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The language variant that fits lang among candidates (two or more):
// Chinese codes must match in full, others on their first two characters;
// else the first English candidate, else the first candidate.
const ptree* ChooseByLanguage(const std::vector<const ptree*>& candidates, std::string_view lang) {
    const std::string wanted = AsciiLower(lang);
    const bool chinese = StartsWith(wanted, "zh");
    const std::string wantedPrefix = wanted.substr(0, 2);
    const ptree* english = nullptr;
    for (const ptree* candidate : candidates) {
        const ptree* attrs = media::FindFirstChild(*candidate, kXmlAttr);
        const ptree* langNode = attrs ? media::FindFirstChild(*attrs, kXmlLang) : nullptr;
        if (langNode == nullptr) continue;
        const std::string marked = AsciiLower(langNode->data());
        const bool match = chinese ? marked == wanted : marked.compare(0, 2, wantedPrefix) == 0;
        if (match) return candidate;
        if (english == nullptr && StartsWith(marked, "en")) english = candidate;
    }
    return english ? english : candidates.front();
}

// The cache key of a request, "<tag>.xml:lang.<lang>.<pmi>", built on the
// stack when it fits, so that a cached answer costs one map search and no
// allocation.
class AttributedKey {
public:
    AttributedKey(const std::string& tag, std::string_view lang, int pmi) {
        char number[16];
        const char* const numberEnd = std::to_chars(number, number + sizeof number, pmi).ptr;
        const std::string_view parts[] = {
            tag, ".", kXmlLang, ".", lang, ".", std::string_view(number, static_cast<std::size_t>(numberEnd - number))};
        std::size_t length = 0;
        for (std::string_view part : parts) length += part.size();
        char* out = local_;
        if (length > sizeof local_) {
            long_.resize(length);
            out = &long_[0];
        }
        view_ = std::string_view(out, length);
        for (std::string_view part : parts) {
            std::memcpy(out, part.data(), part.size());
            out += part.size();
        }
    }
    AttributedKey(const AttributedKey&) = delete;
    AttributedKey& operator=(const AttributedKey&) = delete;

    std::string_view View() const { return view_; }

private:
    char local_[128];
    std::string long_;
    std::string_view view_;
};

}  // namespace

XmlData::~XmlData() {}

boost::optional<std::string> XmlData::GetValue(const std::string& path) const {
    const ptree* node = media::FindPath(pt_, path);
    // An element that exists without text gives an empty string, not none.
    if (node == nullptr) return boost::none;
    return node->data();
}

// Searches depth first in document order and returns the node whose direct child is named key. A
// match nested in an earlier child therefore wins over a later direct child.
const ptree* FindParentNode(const std::string& key, const ptree* node) {
    if (node == nullptr) return nullptr;
    for (const ptree::value_type& child : *node) {
        if (child.first == key) return node;
        if (const ptree* found = FindParentNode(key, &child.second)) return found;
    }
    return nullptr;
}

const std::string* XmlData::GetAttributedString(const std::string& tag, std::string_view lang, int pmi) {
    // Key building and the cache lookup stay outside the guard below: a
    // failure there goes to the caller.
    const AttributedKey key(tag, lang, pmi);
    if (const std::string* cached = FindCache(key.View())) return cached;

    try {
        const std::string::size_type lastDot = tag.rfind('.');
        if (lastDot == std::string::npos) return Get(tag);
        const std::string leaf = tag.substr(lastDot + 1);

        const ptree* base = nullptr;
        if (pmi > 0 && tag.find(kModeInfo) != std::string::npos) {
            // Print-mode selection: only the leaf is sought below the chosen mode.
            const ptree* data = media::FindFirstChild(pt_, kData);
            if (data == nullptr) {
                ORL_LOG(kFunction, "error: sequence. tag: %s, pmi: %d", tag.c_str(), pmi);
                return nullptr;
            }
            bool anyMode = false;
            for (const ptree::value_type& child : *data) {
                if (child.first != kModeInfo) continue;
                anyMode = true;
                const ptree* pmiNode = media::FindFirstChild(child.second, kPmi);
                int number = 0;
                if (pmiNode && util::ParseSpacedInt(pmiNode->data(), number) && number == pmi) {
                    base = &child.second;
                    break;
                }
            }
            if (!anyMode) {
                ORL_LOG(kFunction, "error: ModeInfo not found. tag: %s, pmi: %d", tag.c_str(), pmi);
                return nullptr;
            }
            if (base == nullptr) {
                ORL_LOG(kFunction, "error: pmi not found. tag: %s, pmi: %d", tag.c_str(), pmi);
                return nullptr;
            }
        } else {
            base = media::FindPath(pt_, tag, lastDot);
            if (base == nullptr) {
                ORL_LOG(kFunction, "error: tag not found. tag: %s, pmi: %d", tag.c_str(), pmi);
                return nullptr;
            }
        }

        const ptree* parent = FindParentNode(leaf, base);
        if (parent == nullptr) {
            ORL_LOG(kFunction, "error: sequence. tag: %s, pmi: %d", tag.c_str(), pmi);
            return nullptr;
        }

        std::vector<const ptree*> candidates;
        for (const ptree::value_type& child : *parent) {
            if (child.first == leaf) candidates.push_back(&child.second);
        }
        const ptree* chosen = candidates.size() == 1 ? candidates.front() : ChooseByLanguage(candidates, lang);
        return AddCache(std::string(key.View()), chosen->data());
    } catch (...) {
        ORL_LOG(kFunction, "error: fatal. tag: %s, pmi: %d", tag.c_str(), pmi);
        return nullptr;
    }
}
