/*
 * Checks how a document is loaded from text, looked up by dotted path and judged fresh by age.
 * Load keeps the text as it came, less a leading byte order mark, and parses it into a tree; Get
 * walks that tree through GetValue and puts what it finds in a cache, whose strings it hands out
 * by pointer. The age runs from construction, not from Load, and is read from a clock that
 * SetClock can replace. The PtreeDataFresh tests share gFakeNow as that clock, while the last test
 * uses the real one.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "media/xml_data.h"
#include "media_test_helpers.h"

using media_test::LoadXml;

namespace {

// Bodies that hold no element load into an empty document.
TEST(PtreeDataLoad, BodiesWithoutElementsGiveEmptyDocument) {
    // The first body is empty and the second is a bare byte order mark, so the mark has to be gone
    // before the text is judged to hold nothing.
    const char* bodies[] = {
        "",
        "\xEF\xBB\xBF",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n  \n",
        "<!-- only a comment -->",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        std::unique_ptr<XmlData> doc = LoadXml(body);
        EXPECT_TRUE(doc->IsEmpty());
        EXPECT_EQ(nullptr, doc->Get("data"));
        EXPECT_EQ(nullptr, doc->Get("data.MediaName"));
        EXPECT_EQ(nullptr, doc->Get(""));
    }
}

TEST(PtreeDataLoad, LeadingByteOrderMarkIsStrippedOthersStay) {
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows, and b is one.
    const std::string body =
        "\xEF\xBB\xBF<data><Name>a\xEF\xBB\xBF"
        "b</Name></data>";
    std::unique_ptr<XmlData> doc = LoadXml(body);
    // The mark is three bytes long, so the kept text starts at the fourth byte; the same bytes
    // inside Name are ordinary content.
    EXPECT_EQ(body.substr(3), doc->GetXmlText());
    ASSERT_NE(nullptr, doc->Get("data.Name"));
    EXPECT_EQ(
        "a\xEF\xBB\xBF"
        "b",
        *doc->Get("data.Name"));
    EXPECT_FALSE(doc->IsEmpty());
}

// The carriage return, the comment and the blanks around x all survive here, although Get trims
// and collapses white space in the values it returns.
TEST(PtreeDataLoad, TextIsKeptByteForByte) {
    const std::string body = "<?xml version=\"1.0\"?>\r\n<!-- c -->\n<data>  <Name>  x  </Name>\n</data>\n";
    EXPECT_EQ(body, LoadXml(body)->GetXmlText());
}

TEST(PtreeDataLoad, MalformedXmlThrowsAndLeavesDocumentUnchanged) {
    const char* bodies[] = {"<data><Name>x</data>", "<data>", "not xml", "<data></data></data>"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        XmlData doc;
        // Loads into a local document rather than through LoadXml, which would destroy its
        // document when the exception passes and leave nothing to inspect.
        std::istringstream in(body);
        EXPECT_THROW(doc.Load(in), boost::property_tree::xml_parser_error);
        EXPECT_TRUE(doc.IsEmpty());
        EXPECT_EQ("", doc.GetXmlText());
    }
}

// Property trees can keep comments as child nodes of their own, which would raise the sizes
// checked here from 1 to 2.
TEST(PtreeDataLoad, CommentsAndDeclarationAreNotInTheTree) {
    std::unique_ptr<XmlData> doc = LoadXml("<?xml version=\"1.0\"?><!--x--><data><!--y--><A>1</A></data>");
    ASSERT_EQ(1u, doc->GetPtree().size());
    EXPECT_EQ("data", doc->GetPtree().begin()->first);
    const boost::property_tree::ptree& data = doc->GetPtree().begin()->second;
    ASSERT_EQ(1u, data.size());
    EXPECT_EQ("A", data.begin()->first);
}

// Plain path lookups: first element of each name, exact names, trimmed and
// collapsed white space, empty text versus absent element.
TEST(PtreeDataGet, PathLookups) {
    // Each name in a path goes to the first element so called, with no turning back: data.Other is
    // absent because the search stays in the first data. An element that exists without text gives
    // an empty string, as data itself does here, whereas a missing element or an empty name in the
    // path, as in "data.", gives null.
    std::unique_ptr<XmlData> doc = LoadXml(
        "<data>"
        "<MediaName>  two   words\n\t here </MediaName>"
        "<MediaName>second</MediaName>"
        "<Empty/>"
        "<EmptyPair></EmptyPair>"
        "<SpecialUse><Type>roll</Type></SpecialUse>"
        "<mediaName>lower</mediaName>"
        "</data>"
        "<data><Other>in second root</Other></data>");
    struct Case {
        const char* path;
        const char* value;  // null: absent
    } cases[] = {
        {"data.MediaName", "two words here"},
        {"data.mediaName", "lower"},
        {"data.Empty", ""},
        {"data.EmptyPair", ""},
        {"data.SpecialUse.Type", "roll"},
        {"data", ""},
        {"data.Other", nullptr},  // only in the second "data"
        {"data.MEDIANAME", nullptr},
        {"data.Missing", nullptr},
        {"data.SpecialUse.Type.X", nullptr},
        {"Data.MediaName", nullptr},
        {"data.", nullptr},
        {"data..MediaName", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string* value = doc->Get(c.path);
        if (c.value == nullptr) {
            EXPECT_EQ(nullptr, value);
            // A failed lookup must leave nothing in the cache, or a later FindCache would report
            // the path as present.
            EXPECT_EQ(nullptr, doc->FindCache(c.path));
            EXPECT_FALSE(doc->GetValue(c.path));
        } else {
            ASSERT_NE(nullptr, value);
            EXPECT_EQ(c.value, *value);
            // Get returns the address of the cached string itself, not of a copy.
            EXPECT_EQ(value, doc->FindCache(c.path));
        }
    }
}

// Counts tree walks, to show that a cached lookup does not walk the tree.
class CountingXmlData : public XmlData {
public:
    // Get reaches the tree through this virtual method, so the override sees each walk. The method
    // is const, hence the mutable counter.
    boost::optional<std::string> GetValue(const std::string& path) const override {
        ++walks;
        return XmlData::GetValue(path);
    }
    mutable int walks = 0;
};

TEST(PtreeDataGet, RepeatedLookupIsServedFromCache) {
    CountingXmlData doc;
    std::istringstream in("<data><MediaName>Glossy</MediaName></data>");
    doc.Load(in);

    const std::string* first = doc.Get("data.MediaName");
    ASSERT_NE(nullptr, first);
    const std::string* second = doc.Get("data.MediaName");
    EXPECT_EQ(first, second);
    // The first Get walked the tree and the second was answered from the cache. The two failed
    // lookups below add one walk each, which makes 3.
    EXPECT_EQ(1, doc.walks);

    // Absent paths are not cached: every call searches again.
    EXPECT_EQ(nullptr, doc.Get("data.Missing"));
    EXPECT_EQ(nullptr, doc.Get("data.Missing"));
    EXPECT_EQ(3, doc.walks);

    // Other entries leave earlier pointers valid.
    for (int i = 0; i < 100; ++i) doc.AddCache("k" + std::to_string(i), "v");
    // A cache that moved its strings while growing would break this, as callers hold on to the
    // pointers that Get gave them.
    EXPECT_EQ(first, doc.Get("data.MediaName"));
    EXPECT_EQ("Glossy", *first);
}

// A pointer obtained earlier stays valid but reads the new text after the same key is stored
// again: stored goes from one to two.
TEST(PtreeDataCache, AddCacheReplacesTextInPlace) {
    XmlData doc;
    EXPECT_EQ(nullptr, doc.FindCache("k"));
    const std::string* stored = doc.AddCache("k", "one");
    EXPECT_EQ(stored, doc.FindCache("k"));
    EXPECT_EQ(stored, doc.AddCache("k", "two"));
    EXPECT_EQ("two", *stored);
}

// The document clock, replaced so that freshness is judged without waiting.
PtreeData::Ticks gFakeNow;
PtreeData::Ticks FakeNow() { return gFakeNow; }

class PtreeDataFresh : public ::testing::Test {
protected:
    void SetUp() override {
        // Starting at 1000 hours leaves room for the cases that set the clock back, the furthest
        // by 24 hours, without going below zero.
        gFakeNow = PtreeData::Ticks(std::chrono::hours(1000));
        PtreeData::SetClock(&FakeNow);
    }
    // Takes the fake clock out again, so that it does not outlast the test.
    void TearDown() override { PtreeData::SetClock(nullptr); }
};

TEST_F(PtreeDataFresh, AgeCountsInWholeMilliseconds) {
    XmlData doc;  // created at gFakeNow
    EXPECT_EQ(gFakeNow, doc.CreatedTicks());
    const PtreeData::Ticks created = gFakeNow;
    // The age is cut down to whole milliseconds and may be at most 500: 500999 microseconds count
    // as 500 and are fresh, 501000 count as 501 and are not. A negative age, from a clock that
    // reads earlier than the creation, is fresh however large it is.
    struct Case {
        long long ageMicros;
        bool fresh;
    } cases[] = {
        {0, true},      {1, true},       {499999, true},  {500000, true},         {500900, true},
        {500999, true}, {501000, false}, {501001, false}, {10000000, false},      {-1, true},
        {-999, true},   {-1000, true},   {-600000, true}, {-86400000000LL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ageMicros);
        gFakeNow = created + std::chrono::microseconds(c.ageMicros);
        EXPECT_EQ(c.fresh, doc.IsFresh());
        EXPECT_EQ(c.fresh, doc.IsFresh(gFakeNow));
    }
}

// The two steps add up to 501 ms since construction, just over the limit. Had Load restarted the
// age, it would be 101 ms and the document still fresh.
TEST_F(PtreeDataFresh, LoadDoesNotResetTheAge) {
    XmlData doc;
    gFakeNow += std::chrono::milliseconds(400);
    std::istringstream in("<data/>");
    doc.Load(in);
    gFakeNow += std::chrono::milliseconds(101);
    EXPECT_FALSE(doc.IsFresh());
}

// The stamp is the local wall clock; the age runs on the monotonic clock, so
// that setting the wall clock back or forward changes no document's age.
TEST(PtreeDataClock, StampIsTheLocalWallClockAndAgeIsMonotonic) {
    // Taken before the document is created, so that its tick value must lie between this reading
    // and the one taken afterwards.
    const std::chrono::steady_clock::time_point before = std::chrono::steady_clock::now();
    XmlData doc;
    const boost::posix_time::time_duration skew = boost::posix_time::microsec_clock::local_time() - doc.Created();
    EXPECT_LT(skew.total_milliseconds(), 1000);
    EXPECT_LE(before, doc.CreatedTicks());
    EXPECT_LE(doc.CreatedTicks(), std::chrono::steady_clock::now());
    EXPECT_TRUE(doc.IsFresh());
    // Passing the time in tests the limit without a real wait of half a second.
    EXPECT_FALSE(doc.IsFresh(doc.CreatedTicks() + std::chrono::milliseconds(501)));
}

}  // namespace
