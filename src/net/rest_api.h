#pragma once
#include <string>

// The words of the media-settings server's REST interface: paths, query keys,
// fixed query values and the JSON member names of its replies.  Built while
// the library loads (inline variables, so they are ready before any other
// load-time object that includes this header) and read-only afterwards.

inline const std::string kApiRootPath = "/api/v1";
inline const std::string kPrintersPath = kApiRootPath + "/printers";
inline const std::string kServerPath = kApiRootPath + "/server";
inline const std::string kServerParsePath = kServerPath + "/parse";

// Query keys.
inline const std::string kTypeParam = "type";
inline const std::string kFormatParam = "format";
inline const std::string kPmiParam = "pmi";
inline const std::string kBankParam = "bank";
inline const std::string kProfileTypeParam = "profile_type";

// Query values and path segments.
inline const std::string kXmlFormat = "xml";
inline const std::string kJsonFormat = "json";
inline const std::string kHtmlFormat = "html";
inline const std::string kMedia = "media";
inline const std::string kMecha = "mecha";
inline const std::string kIcc = "icc";
inline const std::string kAttributes = "attributes";
inline const std::string kMediaList = "mediaList";

// JSON members of the printer list and of the upload reply.
inline const std::string kPrintersKey = "printers";
inline const std::string kSerialKey = "serial";
inline const std::string kQueueNameKey = "queueName";
inline const std::string kIPKey = "IP";
inline const std::string kModelNameKey = "modelName";
inline const std::string kFirmKey = "firm";
inline const std::string kIdKey = "id";
inline const std::string kNameKey = "name";

// Paths holding a serial or a parse id.  The text is inserted unchanged:
// every such segment comes from the server itself.
std::string PrinterPath(const std::string& serial);            // /api/v1/printers/<serial>
std::string PrinterAttributesPath(const std::string& serial);  // /api/v1/printers/<serial>/attributes
std::string PrinterMediaPath(const std::string& serial);       // /api/v1/printers/<serial>/media
std::string ServerParsePath(const std::string& id);            // /api/v1/server/parse/<id>
