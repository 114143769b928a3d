#pragma once
// What the stand-in serves: the printers with their media documents and ICC
// profiles, and the media sets parsed from uploaded packages.
#include <boost/optional.hpp>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace mediaserver {

struct IccProfile {
    std::string name;  // attachment file name; empty: the reply names none
    std::string bytes;
};

// The documents of one printer or one package.
struct MediaSet {
    boost::optional<std::string> list;                    // the media list document
    std::map<int, std::string> media;                     // bank -> media settings document
    std::map<int, std::string> mecha;                     // bank -> mechanical settings document
    std::map<std::tuple<int, int, int>, IccProfile> icc;  // (bank, pmi, profile type)
};

struct Printer {
    std::string queueName;
    std::string ip;
    std::string serial;
    std::string modelName;
    std::string firm;
    unsigned int attributes = 0;  // the configured attribute word
    MediaSet media;
};

class MediaStore {
public:
    // Reads printers.json and every printer's folder below dir.  False with a
    // message when the data cannot be used.
    bool Load(const std::string& dir, std::string& error);

    const std::vector<Printer>& Printers() const { return printers_; }
    Printer* FindPrinter(const std::string& serial);
    // The parsed package of a parse id text ("1", "2", ...), or null.
    MediaSet* FindParsed(const std::string& id);
    // Keeps a parsed package and returns its new parse id.
    unsigned long long AddParsed(MediaSet set);

private:
    std::vector<Printer> printers_;
    std::map<unsigned long long, MediaSet> parsed_;
    unsigned long long nextParseId_ = 1;
};

// Reads one media folder (a printer's, or a package's source): media.xml,
// bank<N>/media.xml, bank<N>/mecha.xml, bank<N>/icc/p<P>-t<T>.icc or
// bank<N>/icc/p<P>-t<T>_<attachment name>.
bool LoadMediaFolder(const std::string& dir, MediaSet& set, std::string& error);

}  // namespace mediaserver
