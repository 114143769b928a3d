#pragma once
#include <string>
#include <string_view>

#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>

#include "media/ptree_data.h"

// The XML kind of media document.
class XmlData : public PtreeData {
public:
    // At each '.'-separated step the first child of that name in document
    // order (case-sensitive); the data of the node reached, or none.
    boost::optional<std::string> GetValue(const std::string& path) const override;
    ~XmlData() override;

    // Language- and print-mode-aware lookup of a TagPathMap path.  With
    // pmi > 0 and "ModeInfo" in tag, the print mode whose "PMI" equals pmi is
    // searched; among same-named leaf elements the one whose "xml:lang" fits
    // lang is chosen (English, then the first, as fallbacks).  The answer is
    // cached under "<tag>.xml:lang.<lang>.<pmi>"; null on failure (logged,
    // not cached).
    const std::string* GetAttributedString(const std::string& tag, std::string_view lang, int pmi);
};

// Depth-first, pre-order search below node for a node that has a child named
// key; returns that node (the parent), or null.
const boost::property_tree::ptree* FindParentNode(const std::string& key, const boost::property_tree::ptree* node);
