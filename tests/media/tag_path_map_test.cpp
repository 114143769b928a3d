/*
 * Pins the table that turns numeric item ids into dotted document paths, along with the element
 * names and document types declared beside it. The expected ids and paths are spelled out as
 * literals in kExpected, so an accidental change to the table shows up as a difference. The tests
 * check the match in both directions: each expected id must give its path through FindTagPath and
 * TagPathMap, and ids outside the list must give null or a count of zero.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "media/tag_path_map.h"

namespace {

// Literals stand on the left so that a changed constant fails here, even where code using the
// constant on both sides would still agree with itself.
TEST(TagPathMapNames, ConstantTexts) {
    EXPECT_EQ("xml:lang", kXmlLang);
    EXPECT_EQ("<xmlattr>", kXmlAttr);
    EXPECT_EQ("cps", kCps);
    EXPECT_EQ("data", kData);
    EXPECT_EQ("ModeInfo", kModeInfo);
    EXPECT_EQ("PMI", kPmi);
    EXPECT_EQ("bankNo", kBankNo);
    EXPECT_EQ("allPmi", kAllPmi);
    EXPECT_EQ(1, kMediaDocMedia);
    EXPECT_EQ(2, kMediaDocMecha);
}

// Every id and its path, written out independently of the table's code.
const struct {
    int id;
    const char* path;
} kExpected[] = {
    {0, "data"},
    {3, "data.count"},
    {4, "data.Series"},
    {5, "data.Name"},
    {6, "data.InkName"},
    {7, "data.currentBankNo"},

    {200, "data"},
    {201, "data.bankNo"},
    {202, "data.ID"},
    {204, "data.MediaName"},
    {205, "data.cpsName"},
    {206, "data.allPmi"},
    {207, "data.version"},
    {208, "data.TimeStamp"},
    {1001, "data.Manufacturer"},
    {1002, "data.SpecialUse.Type"},
    {1004, "data.ModeInfo.SurfaceType"},
    {1005, "data.ModeInfo.Pass"},
    {1007, "data.ModeInfo.ColorNum"},
    {1008, "data.ModeInfo.Color"},
    {1009, "data.ModeInfo.White"},
    {1010, "data.ModeInfo.Metal"},
    {1011, "data.ModeInfo.OnePassLayerNum"},
    {1013, "data.ModeInfo.InkDensity"},
    {1015, "data.ModeInfo.Resolution.H"},
    {1016, "data.ModeInfo.Resolution.V"},
    {1017, "data.ModeInfo.PMI"},
    {1018, "data.ModeInfo.DefaultMW"},
    {1019, "data.ModeInfo.Intent"},
    {1021, "data.ModeInfo.ICCProfileName"},
    {1022, "data.ModeInfo.ModeName"},
    {1023, "data.ModeInfo.Recommend"},
    {1024, "data.ModeInfo.PrintBiDirection"},
    {1025, "data.ModeInfo.ICCProfileNameRGB"},

    {2000, "data"},
    {2001, "data.PlatenGap"},
    {2002, "data.PreHeaterTemperature"},
    {2003, "data.PlatenHeaterTemperature"},
    {2004, "data.AfterHeaterTemperature"},
    {2005, "data.DryTime"},
    {2006, "data.DryFeed"},
    {2007, "data.Blower"},
    {2008, "data.PaperSuction"},
    {2009, "data.CarriageMovement"},
    {2010, "data.PrintMultipleLayers"},
    {2011, "data.Tension"},
    {2012, "data.MediaFeedSpeed"},
    {2019, "data.PressureRollerLoad"},
    {2020, "data.RemoveSkew"},
    {2021, "data.PeriodicCLCycle"},
    {2022, "data.CLCycleMode"},
    {2023, "data.CLCycleThreshold"},
    {2024, "data.BaseMedia"},
    {2025, "data.ExpandParam"},
};

TEST(TagPathMapIds, AllFiftyFourIdsAndTheirPaths) {
    // Guards the expected list itself: the equal sizes, together with the lookups below, leave no
    // room for an extra id in the map.
    ASSERT_EQ(54u, sizeof(kExpected) / sizeof(kExpected[0]));
    EXPECT_EQ(54u, TagPathMap.size());
    for (const auto& e : kExpected) {
        SCOPED_TRACE(e.id);
        const std::string* path = FindTagPath(e.id);
        ASSERT_NE(nullptr, path);
        EXPECT_EQ(e.path, *path);
        // The returned pointer refers to the string held in the map, not to a copy.
        EXPECT_EQ(path, &TagPathMap.at(e.id));
    }
    // The pairs are the table's only source and hold the same 54 entries.
    std::set<int> ids;
    for (const auto& pair : kTagPathPairs) {
        // The set drops repeated ids, so its final size counts distinct ones; together with the
        // path check, this ties the pairs to the map.
        ids.insert(pair.first);
        EXPECT_EQ(TagPathMap.at(pair.first), pair.second);
    }
    EXPECT_EQ(54u, ids.size());
}

// The loop covers the whole span of known ids and a margin on both sides, so that gaps such as 203
// and 2013 to 2018 are included. The list after it asks the map directly and adds ids far outside
// the span.
TEST(TagPathMapIds, EveryOtherIdIsAbsent) {
    std::set<int> known;
    for (const auto& e : kExpected) known.insert(e.id);
    for (int id = -5; id <= 2100; ++id) {
        if (known.count(id) == 0) {
            EXPECT_EQ(nullptr, FindTagPath(id)) << id;
        }
    }
    for (int id : {203, 1003, 2013, 2018, 2026, 1, 2, 8, 199, -1, 1 << 30, -(1 << 30)})
        EXPECT_EQ(0u, TagPathMap.count(id)) << id;
}

TEST(TagPathMapIds, PrintModePathsAreTheEighteenUnderModeInfo) {
    int modePaths = 0;
    for (const auto& entry : TagPathMap) {
        const bool mode = entry.second.find("ModeInfo") != std::string::npos;
        if (mode) {
            ++modePaths;
            EXPECT_GE(entry.first, 1004);
            EXPECT_LE(entry.first, 1025);
            // With a start position of 0, rfind can match only at the beginning, which makes this
            // a prefix check.
            EXPECT_EQ(0u, entry.second.rfind("data.ModeInfo.", 0));
        }
        EXPECT_EQ(std::string::npos, entry.second.find("xml:lang"));
    }
    EXPECT_EQ(18, modePaths);
}

}  // namespace
