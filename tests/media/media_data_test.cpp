/*
 * Feeds MediaData small XML lists and checks the bank index that Update builds from them, then the
 * store of documents kept per bank and type. SetList installs a list and rebuilds, after which
 * banks_ holds the bank numbers in list order and GetPMI answers from the index, falling back on
 * bank 0. The index and the document store are independent: SetData and GetData work without
 * Update, and a new list leaves stored documents alone. The last test turns the logger on to count
 * the fallback messages.
 */
#include <climits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "media/media_data.h"
#include "media_test_helpers.h"

using media_test::LoadXml;

namespace {

// Hands the parsed document over to list_, which owns it from then on, and rebuilds the index.
// Update has to follow the reset, as the tests read banks_ and GetPMI straight afterwards.
// Malformed XML throws out of LoadXml before list_ is touched.
void SetList(MediaData& media, const std::string& xml) {
    media.list_.reset(LoadXml(xml).release());
    media.Update();
}

struct BankCase {
    const char* name;
    const char* body;  // children of "data"
    std::vector<int> banks;
    // A bank that occurs in banks but has no entry here is expected to share bank 0's list.
    std::map<int, std::vector<int>> pmis;  // the whole index, bank 0 included
};

// A count element, when present, must read as a whole non-negative int or the index stays empty:
// -1, 2x and 2147483648 give no banks, while +2, 0 or no count let the cps entries through,
// however many there are. Numbers in bankNo and allPmi are read leniently: 12abc gives 12, x gives
// 0, 9999999999 is held at INT_MAX, and "1,,3," gives 1, 0, 3, as the trailing comma adds no
// piece.
TEST(MediaDataUpdate, BankIndex) {
    const BankCase cases[] = {
        {"count is only a hint",
         "<count>3</count><cps><bankNo>1</bankNo><allPmi>1</allPmi></cps>"
         "<cps><bankNo>2</bankNo><allPmi>2</allPmi></cps>",
         {1, 2},
         {{0, {}}, {1, {1}}, {2, {2}}}},
        {"count smaller than the entries",
         "<count>1</count><cps><bankNo>1</bankNo></cps><cps><bankNo>2</bankNo></cps>",
         {1, 2},
         {{0, {}}}},
        {"negative count", "<count>-1</count><cps><bankNo>1</bankNo><allPmi>1</allPmi></cps>", {}, {{0, {}}}},
        {"letters in count", "<count>abc</count><cps><bankNo>1</bankNo></cps>", {}, {{0, {}}}},
        {"blank in count", "<count>1 2</count><cps><bankNo>1</bankNo></cps>", {}, {{0, {}}}},
        {"trailing letter in count", "<count>2x</count><cps><bankNo>1</bankNo></cps>", {}, {{0, {}}}},
        {"empty count", "<count/><cps><bankNo>1</bankNo></cps>", {}, {{0, {}}}},
        {"count beyond int", "<count>2147483648</count><cps><bankNo>1</bankNo></cps>", {}, {{0, {}}}},
        {"count with plus sign", "<count>+2</count><cps><bankNo>1</bankNo></cps>", {1}, {{0, {}}}},
        {"count zero", "<count>0</count><cps><bankNo>1</bankNo></cps>", {1}, {{0, {}}}},
        {"no count", "<cps><bankNo>5</bankNo><allPmi>7</allPmi></cps>", {5}, {{0, {}}, {5, {7}}}},
        {"one bank", "<cps><bankNo>3</bankNo><allPmi>1,2,5</allPmi></cps>", {3}, {{0, {}}, {3, {1, 2, 5}}}},
        {"entry without bankNo ignored",
         "<cps><allPmi>1,2</allPmi></cps><cps><bankNo>2</bankNo><allPmi>4</allPmi></cps>",
         {2},
         {{0, {}}, {2, {4}}}},
        {"entry without allPmi", "<cps><bankNo>4</bankNo></cps>", {4}, {{0, {}}}},
        {"empty allPmi", "<cps><bankNo>4</bankNo><allPmi/></cps>", {4}, {{0, {}}}},
        {"empty piece and trailing comma",
         "<cps><bankNo>1</bankNo><allPmi>1,,3,</allPmi></cps>",
         {1},
         {{0, {}}, {1, {1, 0, 3}}}},
        {"bankNo without digits is bank 0", "<cps><bankNo>x</bankNo><allPmi>2,3</allPmi></cps>", {0}, {{0, {2, 3}}}},
        {"strtol-style numbers",
         "<cps><bankNo>12abc</bankNo><allPmi>-4,+5,7x,9999999999,-9999999999</allPmi></cps>",
         {12},
         {{0, {}}, {12, {-4, 5, 7, INT_MAX, INT_MIN}}}},
        {"names compare exactly, entries only directly under data",
         "<CPS><bankNo>1</bankNo></CPS><x><cps><bankNo>2</bankNo></cps></x>"
         "<cps><BankNo>3</BankNo></cps><cps><bankNo>4</bankNo></cps>",
         {4},
         {{0, {}}}},
        {"duplicate banks collect their PMIs in order",
         "<cps><bankNo>2</bankNo><allPmi>5,6</allPmi></cps><cps><bankNo>1</bankNo></cps>"
         "<cps><bankNo>2</bankNo><allPmi>1</allPmi></cps>",
         {2, 1, 2},
         {{0, {}}, {2, {5, 6, 1}}}},
        {"first bankNo and allPmi of an entry",
         "<cps><bankNo>1</bankNo><bankNo>2</bankNo><allPmi>3</allPmi><allPmi>4</allPmi></cps>",
         {1},
         {{0, {}}, {1, {3}}}},
        {"other children ignored", "<Series>S</Series><cps><bankNo>1</bankNo></cps><Name>N</Name>", {1}, {{0, {}}}},
    };
    for (const BankCase& c : cases) {
        SCOPED_TRACE(c.name);
        MediaData media;
        SetList(media, std::string("<data>") + c.body + "</data>");
        EXPECT_EQ(c.banks, media.banks_);
        for (const auto& entry : c.pmis) EXPECT_EQ(entry.second, media.GetPMI(entry.first)) << entry.first;
        // A bank with no PMI list of its own is answered with bank 0's list.
        for (int bank : c.banks) {
            if (c.pmis.count(bank) == 0) {
                // Addresses are compared, since equal contents would not tell the fallback from a
                // separate list that happens to be empty too.
                EXPECT_EQ(&media.GetPMI(0), &media.GetPMI(bank));
            } else if (bank != 0) {
                // Bank 0 is left out of this check because both calls would return the same list.
                EXPECT_NE(&media.GetPMI(0), &media.GetPMI(bank));
            }
        }
    }
}

TEST(MediaDataUpdate, EmptyOrRootlessListsAndRebuild) {
    MediaData media;
    EXPECT_TRUE(media.banks_.empty());
    EXPECT_TRUE(media.GetPMI(0).empty());

    SetList(media, "<data><cps><bankNo>1</bankNo><allPmi>1</allPmi></cps></data>");
    EXPECT_EQ(std::vector<int>{1}, media.banks_);

    // A new list replaces the index whole.
    for (const char* xml : {"", "<other><cps><bankNo>1</bankNo></cps></other>"}) {
        // Fills the index again in each round, so that its emptiness below must come from the list
        // under test and not from the round before.
        SetList(media, "<data><cps><bankNo>1</bankNo><allPmi>1</allPmi></cps></data>");
        SetList(media, xml);
        EXPECT_TRUE(media.banks_.empty()) << xml;
        EXPECT_TRUE(media.GetPMI(1).empty()) << xml;
    }

    // A list with no document at all leaves only bank 0.
    media.list_.reset();
    media.Update();
    EXPECT_TRUE(media.banks_.empty());
}

// The type goes into the key as a plain number, so values beyond the two named constants work as
// well. Negative numbers keep their sign, over the full range of int.
TEST(MediaDataKey, MakeDataKey) {
    EXPECT_EQ("bank_3-type_1", MediaData::MakeDataKey(3, kMediaDocMedia));
    EXPECT_EQ("bank_-1-type_2", MediaData::MakeDataKey(-1, kMediaDocMecha));
    EXPECT_EQ("bank_0-type_7", MediaData::MakeDataKey(0, 7));
    EXPECT_EQ("bank_1000000-type_-3", MediaData::MakeDataKey(1000000, -3));
    EXPECT_EQ("bank_-2147483648-type_2147483647", MediaData::MakeDataKey(INT_MIN, INT_MAX));
}

TEST(MediaDataDocuments, StoreFindAndReplace) {
    MediaData media;
    EXPECT_EQ(nullptr, media.GetData(1, kMediaDocMedia));
    EXPECT_FALSE(media.HasBankData());

    // The raw pointer is kept only to compare addresses. The document belongs to media once
    // SetData has it, so first must not be used after the key gets another document.
    XmlData* first = LoadXml("<data><MediaName>one</MediaName></data>").release();
    media.SetData(first, 1, kMediaDocMedia);
    EXPECT_TRUE(media.HasBankData());
    EXPECT_EQ(first, media.GetData(1, kMediaDocMedia));
    EXPECT_EQ(nullptr, media.GetData(1, kMediaDocMecha));
    EXPECT_EQ(nullptr, media.GetData(1, 7));
    EXPECT_EQ(nullptr, media.GetData(-1, kMediaDocMedia));

    // Type 7 is stored apart from type 2.
    media.SetData(LoadXml("<data/>").release(), 1, 7);
    EXPECT_NE(nullptr, media.GetData(1, 7));
    EXPECT_EQ(nullptr, media.GetData(1, kMediaDocMecha));

    // A second document under the same key releases the first.
    boost::shared_ptr<PtreeData> second(LoadXml("<data><MediaName>two</MediaName></data>").release());
    boost::weak_ptr<PtreeData> secondWatch = second;
    media.SetData(second, 1, kMediaDocMedia);
    EXPECT_EQ(second.get(), media.GetData(1, kMediaDocMedia));
    // Drops the test's own reference, which leaves media as the sole owner; the watch can then
    // expire as soon as the key is given another document.
    second.reset();
    EXPECT_FALSE(secondWatch.expired());
    media.SetData(LoadXml("<data/>").release(), 1, kMediaDocMedia);
    EXPECT_TRUE(secondWatch.expired());

    // Replacing the list touches no bank document.
    SetList(media, "<data><cps><bankNo>1</bankNo></cps></data>");
    EXPECT_NE(nullptr, media.GetData(1, kMediaDocMedia));
}

TEST(MediaDataPmi, UnknownBankLogsAndGivesBankZero) {
    // The logger has to be running before GetPMI is called, or there would be no messages to
    // count.
    media_test::LogCapture log;
    ASSERT_TRUE(log.Active());
    MediaData media;
    // Bank 4 is listed without PMIs, and x reads as bank 0 with PMI 8, so the fallback list can be
    // told from an empty one. Being listed does not spare bank 4 the message: what counts is a PMI
    // list of its own.
    SetList(media, "<data><cps><bankNo>4</bankNo></cps><cps><bankNo>x</bankNo><allPmi>8</allPmi></cps></data>");
    EXPECT_EQ(std::vector<int>{8}, media.GetPMI(4));
    EXPECT_EQ(std::vector<int>{8}, media.GetPMI(-3));
    EXPECT_EQ(std::vector<int>{8}, media.GetPMI(0));
    EXPECT_EQ(2, log.Count("\tMediaData::GetPMI:"));  // the two unknown banks only
    EXPECT_EQ(1, log.Count("error: bank not found. bank: 4"));
    EXPECT_EQ(1, log.Count("error: bank not found. bank: -3"));
}

}  // namespace
