// Which element a lookup takes, as the text calls show it: the language
// variant for the language asked for, the print mode for the pmi, and the
// log lines of a failed selection.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/child_process.h"
#include "support/environment.h"

namespace {

using Line = e2e::LogDrive::Line;
using orltest::kSerialA;

struct LangCase {
    const char* name;
    std::string doc;  // bank 1 media document of printer A
    int id;
    int pmi;
    const char* lang;
    int rc;
    std::string value;
};
void PrintTo(const LangCase& c, std::ostream* os) { *os << c.name; }

class LanguageThroughTextCalls : public ::testing::TestWithParam<LangCase> {};

std::string Names(const std::vector<std::pair<const char*, const char*>>& variants) {
    std::string doc = "<data>";
    for (const auto& v : variants) {
        doc += "<MediaName";
        if (v.first) doc += std::string(" xml:lang=\"") + v.first + "\"";
        doc += std::string(">") + v.second + "</MediaName>";
    }
    return doc + "</data>";
}

std::string Modes(const std::vector<std::pair<const char*, const char*>>& modes) {
    std::string doc = "<data><MediaName>M</MediaName>";
    for (const auto& m : modes)
        doc += std::string("<ModeInfo><PMI>") + m.first + "</PMI><Resolution><H>" + m.second +
               "</H></Resolution></ModeInfo>";
    return doc + "</data>";
}

TEST_P(LanguageThroughTextCalls, Selection) {
    const LangCase& c = GetParam();
    orltest::MediaServer server;
    server.SetDocument(orltest::DocumentRef::BankMedia(kSerialA, 1), c.doc);
    const int h = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_EQ(h, 1);
    const e2e::Text t = e2e::DataText(h, 1, c.pmi, c.id, c.lang);
    EXPECT_EQ(t.rc, c.rc);
    EXPECT_EQ(t.value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageThroughTextCalls,
    ::testing::Values(
        LangCase{"EnUsTakesEnGb", Names({{"fr", "F"}, {"en-GB", "G"}}), 204, 0, "EN-us", 0, "G"},
        LangCase{"FirstTwoLetterMatch", Names({{"ja-JP", "J1"}, {"ja", "J2"}}), 204, 0, "ja", 0, "J1"},
        LangCase{"ZhNeedsFullMatch", Names({{"zh-CN", "C"}, {"en", "E"}}), 204, 0, "zh", 0, "E"},
        LangCase{"ZhCnAnyCase", Names({{"zh-TW", "T"}, {"ZH-CN", "C"}}), 204, 0, "zh-cn", 0, "C"},
        LangCase{"MatchAfterEnglish", Names({{"en", "E"}, {"en-US", "U"}, {"ja", "J"}}), 204, 0, "ja", 0, "J"},
        LangCase{"FirstEnglishFallback", Names({{"en", "E"}, {"en-US", "U"}, {"ja", "J"}}), 204, 0, "de", 0, "E"},
        LangCase{"FirstCandidateDefault", Names({{"fr", "F"}, {"de", "D"}}), 204, 0, "ko", 0, "F"},
        LangCase{"UnmarkedFirstDefault", Names({{nullptr, "N"}, {"de", "D"}}), 204, 0, "ko", 0, "N"},
        LangCase{"SingleWhateverLanguage", Names({{"de", "D"}}), 204, 0, "ja", 0, "D"},
        LangCase{"OneLetterCode", Names({{"en", "E"}, {"e", "X"}}), 204, 0, "e", 0, "X"},
        LangCase{"EmptyLeaf", Names({{"en", ""}}), 204, 0, "en", 0, ""},
        LangCase{"DeeperMatchFirst",
                 "<data><SpecialUse><MediaName>S</MediaName></SpecialUse><MediaName>M</MediaName></data>", 204, 0, "en",
                 0, "S"},
        LangCase{"AttributeBeforeElement", "<data MediaName=\"A\"><MediaName>M</MediaName></data>", 204, 0, "en", 0,
                 "A"},
        LangCase{"PmiLeadingZero", Modes({{"1", "360"}, {"03", "720"}}), 1015, 3, "en", 0, "720"},
        LangCase{"PmiSpaced", Modes({{"1", "360"}, {" 3 ", "720"}}), 1015, 3, "en", 0, "720"},
        LangCase{"PmiNotANumber", Modes({{"1", "360"}, {"3a", "720"}}), 1015, 3, "en", kPrnErrorRequestFailed, ""},
        LangCase{"PmiZeroFirstMode", Modes({{"2", "360"}, {"1", "720"}}), 1015, 0, "en", 0, "360"},
        LangCase{"PmiNegativeFirstMode", Modes({{"2", "360"}, {"1", "720"}}), 1015, -1, "en", 0, "360"},
        LangCase{"PmiWithoutModePath", Modes({{"2", "360"}}), 204, 5, "en", 0, "M"},
        LangCase{"FirstPmiChildOnly",
                 "<data><ModeInfo><PMI>1</PMI><PMI>3</PMI><Resolution><H>A</H></Resolution></ModeInfo>"
                 "<ModeInfo><PMI>3</PMI><Resolution><H>B</H></Resolution></ModeInfo></data>",
                 1015, 3, "en", 0, "B"},
        LangCase{"NestedModeIsNoMode",
                 "<data><SpecialUse><ModeInfo><PMI>3</PMI><Resolution><H>A</H></Resolution></ModeInfo></SpecialUse>"
                 "</data>",
                 1015, 3, "en", kPrnErrorRequestFailed, ""},
        LangCase{"PmiLeafOfTheMode", Modes({{"1", "360"}, {"03", "720"}}), 1017, 3, "en", 0, "03"},
        LangCase{"ZhFullOtherwiseEnglish", Names({{"zh", "Z"}, {"en", "E"}}), 204, 0, "zh-hk", 0, "E"},
        LangCase{"ZhTwUpper", Names({{"zh-CN", "C"}, {"zh-tw", "T"}}), 204, 0, "ZH-TW", 0, "T"},
        LangCase{"EnglishByPrefix", Names({{"fr", "F"}, {"english", "G"}}), 204, 0, "ja", 0, "G"},
        LangCase{"LangAttrOnOtherAttrs",
                 "<data><MediaName id=\"1\" xml:lang=\"de\">D</MediaName><MediaName xml:lang=\"ja\" "
                 "id=\"2\">J</MediaName></data>",
                 204, 0, "ja", 0, "J"},
        LangCase{"NoModeInfo", Names({{"en", "E"}}), 1015, 1, "en", kPrnErrorRequestFailed, ""},
        LangCase{"NoLeaf", "<data><ID>1</ID></data>", 204, 0, "en", kPrnErrorRequestFailed, ""},
        LangCase{"NoParent", "<data><ID>1</ID></data>", 1002, 0, "en", kPrnErrorRequestFailed, ""}),
    [](const ::testing::TestParamInfo<LangCase>& p) { return std::string(p.param.name); });

// Logging to drive args[0]: text calls whose selection is not in the documents.
ORL_TEST_CHILD(AskForMissingSelections) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    const int h = ORL_Open(kSerialA, kOpenTypeSerial);
    if (h != 1) return 10;
    int size = 0;
    for (int i = 0; i < 2; ++i)
        if (ORL_GetMPSData(h, 1, 3, 1015, &size, nullptr, "en") != kPrnErrorRequestFailed) return 11;
    if (ORL_GetMPSData(h, 2, 4, 1015, &size, nullptr, "en") != kPrnErrorRequestFailed) return 12;
    if (ORL_GetMPSData(h, 2, 0, 1002, &size, nullptr, "en") != kPrnErrorRequestFailed) return 13;
    if (ORL_GetMPSData(h, 2, 0, 204, &size, nullptr, "ja") != kPrnErrorRequestFailed) return 14;
    if (ORL_GetMPSData(h, 5, 2, 1015, &size, nullptr, "en") != kPrnErrorRequestFailed) return 15;
    return 0;
}

// The failure lines of the selection, written again on every call.
TEST(SelectionLog, FailureLinesAreWrittenOnEveryCall) {
    orltest::MediaServer server;
    server.SetDocument(orltest::DocumentRef::BankMedia(kSerialA, 1), Modes({{"1", "360"}, {"3a", "720"}}));
    server.SetDocument(orltest::DocumentRef::BankMedia(kSerialA, 2), "<data><ID>1</ID></data>");
    server.SetDocument(orltest::DocumentRef::BankMedia(kSerialA, 5), "<other/>");
    e2e::LogDrive drive;
    orltest::ChildProcess child("AskForMissingSelections", {drive.Root()});
    ASSERT_EQ(child.Join(), 0);
    std::vector<std::string> selection;
    for (const Line& l : drive.Lines())
        if (l.function == "XmlData::GetAttributedString") selection.push_back(l.message);
    EXPECT_EQ(selection, (std::vector<std::string>{
                             "error: pmi not found. tag: data.ModeInfo.Resolution.H, pmi: 3",
                             "error: pmi not found. tag: data.ModeInfo.Resolution.H, pmi: 3",
                             "error: ModeInfo not found. tag: data.ModeInfo.Resolution.H, pmi: 4",
                             "error: tag not found. tag: data.SpecialUse.Type, pmi: 0",
                             "error: sequence. tag: data.MediaName, pmi: 0",
                             "error: sequence. tag: data.ModeInfo.Resolution.H, pmi: 2",
                         }));
}

}  // namespace
