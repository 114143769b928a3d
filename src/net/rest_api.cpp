/*
 * Joins path segments with "/" without doubling or trimming separators; the attributes and media
 * paths extend PrinterPath, so a change there reaches both.
 */
#include "net/rest_api.h"

std::string PrinterPath(const std::string& serial) { return kPrintersPath + "/" + serial; }

std::string PrinterAttributesPath(const std::string& serial) { return PrinterPath(serial) + "/" + kAttributes; }

std::string PrinterMediaPath(const std::string& serial) { return PrinterPath(serial) + "/" + kMedia; }

std::string ServerParsePath(const std::string& id) { return kServerParsePath + "/" + id; }
