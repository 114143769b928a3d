/*
 * Defines the element names and the table that turns a numeric item id into a path below "data".
 * The strings, the pairs and the map are built in that order during static initialization, each
 * from the one before. Code running in another source file's static initializers may come too
 * early to use them.
 */
#include "media/tag_path_map.h"

// Constants first, then the pairs built from them, then the map built from
// the pairs: definition order within this file is construction order.
const std::string kXmlLang = "xml:lang";
const std::string kXmlAttr = "<xmlattr>";
const std::string kCps = "cps";
const std::string kData = "data";
const std::string kModeInfo = "ModeInfo";
const std::string kPmi = "PMI";
const std::string kBankNo = "bankNo";
const std::string kAllPmi = "allPmi";

namespace {

// Reads kData while the table is being built, so kData must stay defined above the table.
// Leaf("count") gives "data.count".
std::string Leaf(const char* leaf) { return kData + "." + leaf; }
// Mode("Pass") gives "data.ModeInfo.Pass".
std::string Mode(const char* leaf) { return kData + "." + kModeInfo + "." + leaf; }

}  // namespace

// Keep kTagPathPairCount equal to the number of rows. A surplus row does not compile; a missing
// one leaves a pair of 0 and an empty path, which the map drops because id 0 is already taken.
const std::pair<int, std::string> kTagPathPairs[kTagPathPairCount] = {
    // media list document
    {0, kData},
    {3, Leaf("count")},
    {4, Leaf("Series")},
    {5, Leaf("Name")},
    {6, Leaf("InkName")},
    {7, Leaf("currentBankNo")},
    // a bank's media settings
    {200, kData},
    {201, kData + "." + kBankNo},
    {202, Leaf("ID")},
    {204, Leaf("MediaName")},
    {205, Leaf("cpsName")},
    {206, kData + "." + kAllPmi},
    {207, Leaf("version")},
    {208, Leaf("TimeStamp")},
    {1001, Leaf("Manufacturer")},
    {1002, Leaf("SpecialUse.Type")},
    {1004, Mode("SurfaceType")},
    {1005, Mode("Pass")},
    {1007, Mode("ColorNum")},
    {1008, Mode("Color")},
    {1009, Mode("White")},
    {1010, Mode("Metal")},
    {1011, Mode("OnePassLayerNum")},
    {1013, Mode("InkDensity")},
    {1015, Mode("Resolution.H")},
    {1016, Mode("Resolution.V")},
    {1017, kData + "." + kModeInfo + "." + kPmi},
    {1018, Mode("DefaultMW")},
    {1019, Mode("Intent")},
    {1021, Mode("ICCProfileName")},
    {1022, Mode("ModeName")},
    {1023, Mode("Recommend")},
    {1024, Mode("PrintBiDirection")},
    {1025, Mode("ICCProfileNameRGB")},
    // a bank's mechanical settings
    {2000, kData},
    {2001, Leaf("PlatenGap")},
    {2002, Leaf("PreHeaterTemperature")},
    {2003, Leaf("PlatenHeaterTemperature")},
    {2004, Leaf("AfterHeaterTemperature")},
    {2005, Leaf("DryTime")},
    {2006, Leaf("DryFeed")},
    {2007, Leaf("Blower")},
    {2008, Leaf("PaperSuction")},
    {2009, Leaf("CarriageMovement")},
    {2010, Leaf("PrintMultipleLayers")},
    {2011, Leaf("Tension")},
    {2012, Leaf("MediaFeedSpeed")},
    {2019, Leaf("PressureRollerLoad")},
    {2020, Leaf("RemoveSkew")},
    {2021, Leaf("PeriodicCLCycle")},
    {2022, Leaf("CLCycleMode")},
    {2023, Leaf("CLCycleThreshold")},
    {2024, Leaf("BaseMedia")},
    {2025, Leaf("ExpandParam")},
};

// For a repeated id the first row wins, since the range constructor skips keys already present.
const std::map<int, std::string> TagPathMap(kTagPathPairs, kTagPathPairs + kTagPathPairCount);

// The pointer refers into the constant map, so it stays valid while the program runs and must not
// be freed.
const std::string* FindTagPath(int id) {
    std::map<int, std::string>::const_iterator it = TagPathMap.find(id);
    return it == TagPathMap.end() ? nullptr : &it->second;
}
