#pragma once
// The stand-in's package file: one file that bundles a media list, bank
// documents and ICC profiles (format described in README.md).
#include "media_store.h"

#include <string>

namespace mediaserver {

// Parses a package file; false with a message when it is not one.
bool ParsePackage(const std::string& bytes, MediaSet& set, std::string& error);
// Writes a media set as a package file.
std::string BuildPackage(const MediaSet& set);

}  // namespace mediaserver
