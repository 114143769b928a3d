#include "media/ptree_data.h"

#include <atomic>
#include <iterator>
#include <streambuf>
#include <utility>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "media/xml_nesting.h"

namespace {

PtreeData::Ticks SteadyClock() { return std::chrono::steady_clock::now(); }

std::atomic<PtreeData::Clock> gClock(&SteadyClock);

const int kFreshMilliseconds = 500;

// Reads a string in place, without copying it into a string stream.
class ViewStreamBuf : public std::streambuf {
public:
    explicit ViewStreamBuf(std::string& text) {
        char* begin = text.empty() ? nullptr : &text[0];
        setg(begin, begin, begin + text.size());
    }
};

}  // namespace

PtreeData::Ticks PtreeData::Now() { return gClock.load(std::memory_order_relaxed)(); }

void PtreeData::SetClock(Clock clock) { gClock.store(clock ? clock : &SteadyClock); }

PtreeData::PtreeData() : created_(boost::posix_time::microsec_clock::local_time()), createdTicks_(Now()) {}

PtreeData::~PtreeData() {}

void PtreeData::Load(std::istream& in) {
    Load(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

void PtreeData::Load(std::string text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (!media::XmlNestingWithin(text))
        throw boost::property_tree::xml_parser_error("elements nested too deep", std::string(), 0);

    // Parse into locals so that a malformed body leaves the document as it
    // was.  The reader takes its own copy of the text, read through a view.
    boost::property_tree::ptree tree;
    ViewStreamBuf view(text);
    std::istream source(&view);
    boost::property_tree::read_xml(
        source, tree,
        boost::property_tree::xml_parser::trim_whitespace | boost::property_tree::xml_parser::no_comments);
    xmlText_.swap(text);
    pt_.swap(tree);
}

const std::string* PtreeData::Get(const std::string& path) {
    if (const std::string* cached = FindCache(path)) return cached;
    try {
        if (IsEmpty()) return nullptr;
        boost::optional<std::string> value = GetValue(path);
        if (!value) return nullptr;
        // std::map never moves its nodes, so the address returned stays good while further paths
        // are added.
        std::string& slot = cache_[path];  // as AddCache, without a second copy
        slot = std::move(*value);
        return &slot;
    } catch (...) {
        return nullptr;
    }
}

const std::string& PtreeData::GetXmlText() const { return xmlText_; }

const boost::property_tree::ptree& PtreeData::GetPtree() const { return pt_; }

bool PtreeData::IsEmpty() const { return pt_.empty(); }

bool PtreeData::IsFresh() const { return IsFresh(Now()); }

bool PtreeData::IsFresh(Ticks now) const {
    // Signed microseconds; the division truncates toward zero, so the
    // document is fresh up to 500,999 us (a negative age, which only a
    // replaced clock can give, counts as fresh).
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(now - createdTicks_).count();
    return micros / 1000 <= kFreshMilliseconds;
}

const std::string* PtreeData::FindCache(std::string_view key) const {
    const auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : &it->second;
}

const std::string* PtreeData::AddCache(const std::string& key, const std::string& value) {
    std::string& slot = cache_[key];
    slot = value;
    return &slot;
}
