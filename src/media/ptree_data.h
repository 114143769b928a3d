#pragma once
#include <chrono>
#include <istream>
#include <map>
#include <string>
#include <string_view>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>

// One parsed media document: its text, its tree, a cache of the values
// already looked up, and the moment it was made: a local wall-clock stamp,
// and a reading of the monotonic clock by which its age (the 500 ms rule) is
// judged, so that a wall clock set back or forward changes no document's age.
//
// Pointers returned by Get, FindCache and AddCache point into the cache and
// stay valid as long as the document lives.  No lock inside: the owner
// serialises every use.
class PtreeData {
public:
    // A reading of the monotonic clock that judges the age of documents.
    typedef std::chrono::steady_clock::time_point Ticks;
    typedef Ticks (*Clock)();

    PtreeData();
    PtreeData(const PtreeData&) = delete;
    PtreeData& operator=(const PtreeData&) = delete;

    // The value at a '.'-separated path, or none.
    virtual boost::optional<std::string> GetValue(const std::string& path) const = 0;
    virtual ~PtreeData();
    // Cached lookup of a path: a pointer to the value text, or null when the
    // path is absent (absent paths are not cached) or the lookup failed.
    virtual const std::string* Get(const std::string& path);
    // The document text as received, less a leading UTF-8 byte-order mark.
    virtual const std::string& GetXmlText() const;
    virtual const boost::property_tree::ptree& GetPtree() const;
    // True when the tree has no children.
    virtual bool IsEmpty() const;
    // True while the document is at most 500 ms old (whole milliseconds).
    virtual bool IsFresh() const;
    // The same against a reading of Now() taken once by the caller.
    bool IsFresh(Ticks now) const;

    // Reads the stream to its end and parses it; call once.  Throws
    // boost::property_tree::xml_parser_error on malformed XML, and on a
    // document nested deeper than media::kMaxXmlNesting (the document is
    // then unchanged).
    void Load(std::istream& in);
    // The same for a body already in memory, which becomes the document's
    // text without a copy.
    void Load(std::string text);
    const std::string* FindCache(std::string_view key) const;
    // Stores value under key (replacing an older value) and returns a
    // pointer to the stored text.
    const std::string* AddCache(const std::string& key, const std::string& value);

    // The local wall-clock date and time of construction (microseconds).
    const boost::posix_time::ptime& Created() const { return created_; }
    // The monotonic reading taken at construction.
    Ticks CreatedTicks() const { return createdTicks_; }

    // The current reading of the document clock (std::chrono::steady_clock
    // unless replaced).
    static Ticks Now();
    // Replaces the document clock, for tests; null restores the default.
    static void SetClock(Clock clock);

protected:
    std::string xmlText_;
    boost::property_tree::ptree pt_;
    // Ordered by plain byte comparison; std::less<> lets a key given as a
    // view be looked up without building a std::string.
    std::map<std::string, std::string, std::less<>> cache_;
    boost::posix_time::ptime created_;
    Ticks createdTicks_;
};
