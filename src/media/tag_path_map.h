#pragma once
#include <map>
#include <string>
#include <utility>

// Element and attribute names of the media documents.  Built at load, never
// changed.
extern const std::string kXmlLang;   // "xml:lang": language of a value variant
extern const std::string kXmlAttr;   // "<xmlattr>": where the XML reader keeps attributes
extern const std::string kCps;       // "cps": one bank entry of the media list
extern const std::string kData;      // "data": root element of every media document
extern const std::string kModeInfo;  // "ModeInfo": one print mode of a bank
extern const std::string kPmi;       // "PMI": a print mode's number
extern const std::string kBankNo;    // "bankNo": bank number
extern const std::string kAllPmi;    // "allPmi": comma-separated print-mode numbers

// Document type of a bank document; part of its storage key.
typedef int MediaDocType;
const MediaDocType kMediaDocMedia = 1;  // media settings, item ids 200..1999, query type "media"
const MediaDocType kMediaDocMecha = 2;  // mechanical settings, item ids 2000 and up, query type "mecha"

// Item id -> value path ("."-separated element names from the root "data").
const int kTagPathPairCount = 54;
extern const std::pair<int, std::string> kTagPathPairs[kTagPathPairCount];

// Filled from kTagPathPairs at load; read-only afterwards, so any thread may
// look ids up without a lock.
extern const std::map<int, std::string> TagPathMap;

// The path of an item id, or null when the id is not in the table.
const std::string* FindTagPath(int id);
