#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/xml_data.h"
#include "media_test_helpers.h"

using media_test::LoadXml;

namespace {

// An empty lang differs from a null one: it still writes an xml:lang attribute, with nothing in
// it. Both strings go into the XML unescaped, so they must not hold markup characters.
struct Variant {
    const char* lang;  // null: no xml:lang attribute
    const char* text;
};

// <data><MediaName xml:lang="..">text</MediaName>...</data>
std::string VariantsDocument(const std::vector<Variant>& variants) {
    // The ID element gives data a child that is no candidate. AttributedStringCache also uses it
    // as a tag that exists in the document but has been given another answer in the cache.
    std::string xml = "<data><ID>7</ID>";
    for (const Variant& v : variants) {
        xml += "<MediaName";
        if (v.lang) xml += std::string(" xml:lang=\"") + v.lang + "\"";
        xml += std::string(">") + v.text + "</MediaName>";
    }
    return xml + "</data>";
}

// The texts in the variants mostly repeat their language mark, so the expected string shows
// directly which candidate was chosen.
struct LanguageCase {
    const char* requested;
    std::vector<Variant> variants;
    const char* expected;
};

TEST(AttributedStringLanguage, ChoosesVariant) {
    // Two traces: "zh-CN" against fr and zh gives "fr", because zh is not a full match, there is
    // no English candidate, and the first one is left. "en" against e and fr gives "e" for the
    // same last reason: the one-letter mark neither matches "en" nor counts as English.
    const LanguageCase cases[] = {
        // two-letter match, case-insensitive; the first match wins
        {"EN-us", {{"fr", "fr"}, {"en-GB", "en-GB"}}, "en-GB"},
        {"ja", {{"ja-JP", "ja-JP"}, {"ja", "ja"}}, "ja-JP"},
        {"en", {{"fr", "fr"}, {"en-US", "en-US"}}, "en-US"},
        {"EN", {{"de", "de"}, {"En-Us", "En-Us"}}, "En-Us"},
        // Chinese codes must match in full
        {"zh", {{"zh-CN", "zh-CN"}, {"en", "en"}}, "en"},
        {"zh-cn", {{"zh-TW", "zh-TW"}, {"ZH-CN", "ZH-CN"}}, "ZH-CN"},
        {"ZH-TW", {{"zh-CN", "zh-CN"}, {"zh-tw", "zh-tw"}}, "zh-tw"},
        {"zh", {{"en-US", "en-US"}, {"zh-cn", "zh-cn"}, {"zh", "zh"}}, "zh"},
        {"zh-CN", {{"fr", "fr"}, {"zh", "zh"}}, "fr"},
        // English fallback: the first English candidate, replaced by a later match
        {"ja", {{"en", "en"}, {"en-US", "en-US"}, {"ja", "ja"}}, "ja"},
        {"de", {{"en", "en"}, {"en-US", "en-US"}, {"ja", "ja"}}, "en"},
        {"de", {{"fr", "fr"}, {"EN-gb", "EN-gb"}, {"en", "en"}}, "EN-gb"},
        // no match and no English: the first candidate, marked or not
        {"ko", {{"fr", "fr"}, {"de", "de"}}, "fr"},
        {"ko", {{nullptr, "plain"}, {"fr", "fr"}}, "plain"},
        {"ko", {{"", "empty-mark"}, {"fr", "fr"}}, "empty-mark"},
        // unmarked candidates are passed over when a marked one fits
        {"ja", {{nullptr, "plain"}, {"en", "en"}, {"ja-JP", "ja-JP"}}, "ja-JP"},
        {"ja", {{nullptr, "plain"}, {"en", "en"}}, "en"},
        // one-letter codes match only the same letter
        {"e", {{"en", "en"}, {"e", "e"}}, "e"},
        {"en", {{"e", "e"}, {"fr", "fr"}}, "e"},
        // a single candidate is taken whatever its language
        {"ja", {{"de", "de"}}, "de"},
        {"ja", {{nullptr, "plain"}}, "plain"},
        // the chosen variant may be empty
        {"ja", {{"en", "en"}, {"ja", ""}}, ""},
    };
    for (const LanguageCase& c : cases) {
        const std::string xml = VariantsDocument(c.variants);
        SCOPED_TRACE(std::string(c.requested) + " in " + xml);
        // Each case needs a document of its own, since the tag is the same throughout and a
        // requested language such as "ja" comes back with other variants; a shared cache would
        // answer with an earlier result.
        std::unique_ptr<XmlData> doc = LoadXml(xml);
        const std::string* value = doc->GetAttributedString("data.MediaName", c.requested, 0);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(c.expected, *value);
        // Comparing addresses, not texts, proves that the caller was handed the cache entry
        // itself. The key ends in ".0" because the pmi asked for is 0.
        EXPECT_EQ(value, doc->FindCache(std::string("data.MediaName.xml:lang.") + c.requested + ".0"));
    }
}

TEST(AttributedStringCache, KeyFormAndPointerIdentity) {
    std::unique_ptr<XmlData> doc = LoadXml(VariantsDocument({{"en", "Glossy"}, {"ja", "Kouta"}}));
    const std::string* first = doc->GetAttributedString("data.MediaName", "ja", 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, doc->GetAttributedString("data.MediaName", "ja", 0));
    EXPECT_EQ(first, doc->FindCache("data.MediaName.xml:lang.ja.0"));

    // The language enters the key as given; the pmi in signed decimal.
    const std::string* upper = doc->GetAttributedString("data.MediaName", "JA", 0);
    EXPECT_NE(first, upper);
    EXPECT_EQ(upper, doc->FindCache("data.MediaName.xml:lang.JA.0"));
    const std::string* negative = doc->GetAttributedString("data.MediaName", "en", -12);
    ASSERT_NE(nullptr, negative);
    EXPECT_EQ(negative, doc->FindCache("data.MediaName.xml:lang.en.-12"));
    EXPECT_EQ("Glossy", *negative);

    // A cached answer is returned without any search.
    const std::string* seeded = doc->AddCache("data.ID.xml:lang.de.5", "seeded");
    EXPECT_EQ(seeded, doc->GetAttributedString("data.ID", "de", 5));

    // Keys of every length, around the size the key is built in without an
    // allocation, and with the extreme pmi values.
    struct KeyCase {
        std::size_t langLength;
        int pmi;
    } keys[] = {{1, 0}, {90, 7}, {100, 0}, {101, 0}, {102, 0}, {103, 0}, {128, 0}, {5000, -2147483647 - 1}};
    for (const KeyCase& k : keys) {
        const std::string lang = "ja" + std::string(k.langLength, 'x');
        SCOPED_TRACE(lang.size());
        const std::string* value = doc->GetAttributedString("data.MediaName", lang, k.pmi);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ("Kouta", *value);
        EXPECT_EQ(value, doc->FindCache("data.MediaName.xml:lang." + lang + "." + std::to_string(k.pmi)));
        EXPECT_EQ(value, doc->GetAttributedString("data.MediaName", lang, k.pmi));
    }
}

// A tag with no parent part has no language variants to choose from, so the result is cached under
// the bare tag and no key with a language and pmi is made.
TEST(AttributedStringRoot, DataIsAnsweredByThePlainLookup) {
    std::unique_ptr<XmlData> doc = LoadXml("<data>text<A>1</A></data>");
    const std::string* value = doc->GetAttributedString("data", "en", 0);
    ASSERT_NE(nullptr, value);
    EXPECT_EQ("text", *value);
    EXPECT_EQ(value, doc->FindCache("data"));
    EXPECT_EQ(nullptr, doc->FindCache("data.xml:lang.en.0"));
    EXPECT_EQ(nullptr, LoadXml("")->GetAttributedString("data", "en", 3));
}

// The modes are arranged to catch wrong matches: "03" comes before a second mode that also reads
// as 3, "4a" must not pass for 4, and the mode without a PMI stands before 9, so the search has to
// step over it. H occurs under both Other and Resolution in the second mode, which shows the order
// of the descent.
const char kModes[] =
    "<data>"
    "<MediaName>Film</MediaName>"
    "<ModeInfo><PMI>1</PMI><ModeName>Fast</ModeName>"
    "<Resolution><H>360</H><V>720</V></Resolution><Pass></Pass></ModeInfo>"
    "<ModeInfo><PMI>03</PMI>"
    "<ModeName xml:lang=\"en\">Fine</ModeName><ModeName xml:lang=\"ja\">Fine-ja</ModeName>"
    "<Other><H>deep</H></Other><Resolution><H>720</H></Resolution></ModeInfo>"
    "<ModeInfo><PMI>3</PMI><ModeName>Second three</ModeName></ModeInfo>"
    "<ModeInfo><PMI>4a</PMI><ModeName>Bad number</ModeName></ModeInfo>"
    "<ModeInfo><PMI>-7</PMI><ModeName>Negative</ModeName></ModeInfo>"
    "<ModeInfo><ModeName>No number</ModeName></ModeInfo>"
    "<ModeInfo><PMI>9</PMI><ModeName>Nine</ModeName></ModeInfo>"
    "</data>";

struct ModeCase {
    const char* tag;
    const char* lang;
    int pmi;
    const char* expected;  // null: no value
};

// Resolution.H shows the two routes. With pmi 3 the second mode is chosen by number and only H is
// sought in it, so Other's "deep" comes before Resolution's 720. With pmi 0 the parent path is
// followed as written, into the first mode, and gives 360. A pmi of -7 takes that second route as
// well, although a mode numbered -7 exists.
TEST(AttributedStringPrintMode, SelectsModeByPmi) {
    const ModeCase cases[] = {
        {"data.ModeInfo.ModeName", "en", 1, "Fast"},
        {"data.ModeInfo.ModeName", "ja", 3, "Fine-ja"},  // "03" reads as 3; first mode wins
        {"data.ModeInfo.ModeName", "fr", 3, "Fine"},     // English fallback
        {"data.ModeInfo.PMI", "en", 3, "03"},
        {"data.ModeInfo.ModeName", "en", 9, "Nine"},
        {"data.ModeInfo.Resolution.V", "en", 1, "720"},
        // only the leaf is sought below the mode, depth first
        {"data.ModeInfo.Resolution.H", "en", 3, "deep"},
        {"data.ModeInfo.Pass", "en", 1, ""},
        // pmi 0 or negative: the first mode, by the plain parent path
        {"data.ModeInfo.ModeName", "en", 0, "Fast"},
        {"data.ModeInfo.ModeName", "en", -7, "Fast"},
        {"data.ModeInfo.Resolution.H", "en", 0, "360"},
        // pmi without "ModeInfo" in the path only enters the key
        {"data.MediaName", "en", 5, "Film"},
        // no mode qualifies
        {"data.ModeInfo.ModeName", "en", 4, nullptr},
        {"data.ModeInfo.ModeName", "en", 2, nullptr},
        {"data.ModeInfo.Nope", "en", 1, nullptr},
    };
    // One document serves all the cases, so the answers pile up in its cache. This works because
    // no two cases share tag, language and pmi; a new case that repeats all three would only test
    // the cache.
    std::unique_ptr<XmlData> doc = LoadXml(kModes);
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.lang + " " + std::to_string(c.pmi));
        const std::string* value = doc->GetAttributedString(c.tag, c.lang, c.pmi);
        const std::string key = std::string(c.tag) + ".xml:lang." + c.lang + "." + std::to_string(c.pmi);
        if (c.expected == nullptr) {
            EXPECT_EQ(nullptr, value);
            // A miss must leave no entry behind, so that a later call searches again.
            EXPECT_EQ(nullptr, doc->FindCache(key));
        } else {
            ASSERT_NE(nullptr, value);
            EXPECT_EQ(c.expected, *value);
            EXPECT_EQ(value, doc->FindCache(key));
        }
    }
}

// The search for the leaf starts at the base, the element at the parent path. For "data.MediaName"
// the base is data, and SpecialUse is searched to its bottom before the next sibling is looked at,
// hence "inner".
TEST(AttributedStringSearch, DepthFirstAndAttributesFirst) {
    struct Case {
        const char* xml;
        const char* tag;
        const char* expected;
    } cases[] = {
        // a deeper match under an earlier sibling wins over a later direct child
        {"<data><SpecialUse><MediaName>inner</MediaName></SpecialUse><MediaName>outer</MediaName></data>",
         "data.MediaName", "inner"},
        // an attribute named like the leaf, on the base, comes first
        {"<data name=\"attr\"><name>elem</name></data>", "data.name", "attr"},
        // the base is the first element at the parent path
        {"<data><S><T>one</T></S><S><T>two</T></S></data>", "data.S.T", "one"},
        // names compare exactly
        {"<data><mediaName>lower</mediaName><MediaName>exact</MediaName></data>", "data.MediaName", "exact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        std::unique_ptr<XmlData> doc = LoadXml(c.xml);  // the answer lives in its cache
        const std::string* value = doc->GetAttributedString(c.tag, "en", 0);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(c.expected, *value);
    }
}

TEST(AttributedStringSearch, FindParentNode) {
    std::unique_ptr<XmlData> doc = LoadXml("<data><A><B>1</B></A><C><B>2</B><D/></C></data>");
    // These must be references: FindParentNode returns the address of a node inside this tree, and
    // a copied tree would have different addresses.
    const boost::property_tree::ptree& root = doc->GetPtree();
    const boost::property_tree::ptree& data = root.get_child("data");
    EXPECT_EQ(nullptr, FindParentNode("B", nullptr));
    // Both A and C hold a B; A comes first in document order. The result is the node that holds
    // the match, not the match itself.
    EXPECT_EQ(&data.get_child("A"), FindParentNode("B", &data));
    EXPECT_EQ(&data.get_child("C"), FindParentNode("D", &root));
    // The starting node can itself be the answer, here because data is a direct child of the root.
    EXPECT_EQ(&root, FindParentNode("data", &root));
    // "d" matches neither D, which differs in case, nor data, which merely begins with it.
    EXPECT_EQ(nullptr, FindParentNode("d", &root));
    EXPECT_EQ(nullptr, FindParentNode("B", &data.get_child("A.B")));
}

// Each failure, its log line and that it is neither cached nor silenced.
TEST(AttributedStringLog, FailuresLogEveryTime) {
    // The capture has to exist before the first lookup, because its constructor sets the folder
    // and starts the logger.
    media_test::LogCapture log;
    ASSERT_TRUE(log.Active());
    // The messages tell the failures apart. For "data.Y", an existing data without a Y reports
    // "sequence", while an empty document, where the parent is missing too, reports "tag not
    // found". With a positive pmi and ModeInfo in the tag, no mode at all and no mode with that
    // number are reported separately.
    struct Case {
        const char* xml;
        const char* tag;
        int pmi;
        const char* message;
    } cases[] = {
        {"<other><ModeInfo><PMI>1</PMI><X>1</X></ModeInfo></other>", "data.ModeInfo.X", 1,
         "error: sequence. tag: data.ModeInfo.X, pmi: 1"},
        {"<data><X>1</X></data>", "data.ModeInfo.X", 2, "error: ModeInfo not found. tag: data.ModeInfo.X, pmi: 2"},
        {"<data><ModeInfo><PMI>3a</PMI><X>1</X></ModeInfo></data>", "data.ModeInfo.X", 3,
         "error: pmi not found. tag: data.ModeInfo.X, pmi: 3"},
        {"<data><X>1</X></data>", "data.Missing.X", 0, "error: tag not found. tag: data.Missing.X, pmi: 0"},
        {"<data><X>1</X></data>", "data.Y", 4, "error: sequence. tag: data.Y, pmi: 4"},
        {"", "data.Y", 0, "error: tag not found. tag: data.Y, pmi: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<XmlData> doc = LoadXml(c.xml);
        const int before = log.Count(c.message);
        EXPECT_EQ(nullptr, doc->GetAttributedString(c.tag, "en", c.pmi));
        // The same call is repeated on purpose: a cached or silenced failure would add one line to
        // the log, not two.
        EXPECT_EQ(nullptr, doc->GetAttributedString(c.tag, "en", c.pmi));
        EXPECT_EQ(before + 2, log.Count(c.message));
    }
    // Six cases with two calls each make 12 lines, so no lookup logged more than once.
    EXPECT_EQ(12, log.Count("\tXmlData::GetAttributedString:"));

    // Successes log nothing.
    std::unique_ptr<XmlData> doc = LoadXml(kModes);
    ASSERT_NE(nullptr, doc->GetAttributedString("data.ModeInfo.ModeName", "en", 1));
    EXPECT_EQ(12, log.Count("\tXmlData::GetAttributedString:"));
}

TEST(AttributedStringLog, NoLoggerNoCrash) {
    ASSERT_EQ(nullptr, logger::GetLogger());
    EXPECT_EQ(nullptr, LoadXml("<data/>")->GetAttributedString("data.ModeInfo.X", "en", 1));
}

}  // namespace
