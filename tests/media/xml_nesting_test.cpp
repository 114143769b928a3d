// Documents nested too deep for the XML reader are refused before parsing.
#include <string>

#include <gtest/gtest.h>
#include <boost/property_tree/xml_parser.hpp>

#include "media/xml_data.h"
#include "media/xml_nesting.h"

namespace {

using media::kMaxXmlNesting;
using media::XmlNestingWithin;

// Builds depth start tags followed by as many end tags: a depth of 2 gives two nested elements in
// 14 characters. The close text must match open, or the reader would refuse the document for
// another reason than its depth.
std::string Nested(std::size_t depth, const std::string& open = "<a>", const std::string& close = "</a>") {
    std::string text;
    text.reserve(depth * (open.size() + close.size()));
    for (std::size_t i = 0; i < depth; ++i) text += open;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(XmlNesting, CountsOnlyWhatOpensAnElement) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        bool within;
    };
    // A self-closing tag counts as a level while it stands but leaves none behind, so a inside d
    // reaches 2 and fails a limit of 1, while its siblings add nothing more. A quoted '>' or '/>'
    // does not end a tag: in the case with x='/>', e stays open and f reaches level 3.
    const Case cases[] = {
        {"flat siblings", "<d><a/><b></b><c x='1'/></d>", 2, true},
        {"two levels over a limit of one", "<d><a/></d>", 1, false},
        {"self-closing tags open no level", "<d><a/><a/><a/></d>", 1, false},
        {"start tags in a comment", "<d><!-- <a><a><a> --></d>", 1, true},
        {"start tags in CDATA", "<d><![CDATA[<a><a><a>]]></d>", 1, true},
        {"start tags in a processing instruction", "<?xml version='1.0'?><?p <a><a>?><d/>", 1, true},
        {"doctype with an internal subset", "<!DOCTYPE d [<!ELEMENT d ANY>]><d></d>", 1, true},
        {"'>' and '/>' inside attribute values", "<d x='a>b' y=\"/>\"><e/></d>", 2, true},
        {"'/>' inside a value does not close", "<d><e x='/>'><f/></e></d>", 2, false},
        {"a tag cut by the end of the text still counts", "<d><e", 1, false},
        {"unclosed siblings add up", "<a><b><c>", 2, false},
        {"end tags never go below zero", "</a></a></a><a><b></b></a>", 2, true},
        {"empty text", "", 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlNestingWithin(c.text, c.limit), c.within) << c.name;
}

TEST(XmlNesting, DeepDocumentIsMalformedNotACrash) {
    // Once a crash of the reader: 200,000 levels, 1.4 MB.
    XmlData deep;
    // Too much depth raises the same exception type as malformed XML, so one handler serves both,
    // and neither tree nor text is kept.
    EXPECT_THROW(deep.Load(Nested(200000)), boost::property_tree::xml_parser_error);
    EXPECT_TRUE(deep.IsEmpty());
    EXPECT_TRUE(deep.GetXmlText().empty());

    // One level over the limit is refused, and the limit itself still has to load below, with an
    // attribute on each tag and after a byte order mark.
    XmlData over;
    EXPECT_THROW(over.Load(Nested(kMaxXmlNesting + 1)), boost::property_tree::xml_parser_error);

    XmlData deepest;
    EXPECT_NO_THROW(deepest.Load(Nested(kMaxXmlNesting, "<a x='1'>")));
    EXPECT_FALSE(deepest.IsEmpty());
    XmlData withBom;
    EXPECT_NO_THROW(withBom.Load("\xEF\xBB\xBF" + Nested(kMaxXmlNesting)));
}

}  // namespace
