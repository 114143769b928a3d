// The text-buffer convention of the four text calls, and the language
// argument.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace {

using e2e::DataText;
using e2e::ListText;

// The server is a member, so it is already running when SetUp opens the printer. GoogleTest builds
// a new fixture for each test, so replaced routes and documents do not carry over to the next one.
// If the open fails, the fatal assertion in SetUp keeps the test body from running.
class TextBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
    }
    orltest::MediaServer server_;
    int handle_ = 0;
};

// "data.Series" of the sample list is "VX-240": 6 bytes.
const char kSeries[] = "VX-240";
const int kSeriesId = 4;

// One call and its outcome. sizeIn is the room offered and expectedSize what the call leaves
// there: a success keeps the caller's number (32 stays 32), while a refusal for lack of room
// stores the bytes needed, 6 for the text plus 1 for the NUL.
struct BufferCase {
    const char* name;
    int sizeIn;
    bool withBuffer;
    int expectedRc;
    int expectedSize;
    bool copied;  // buf holds the text afterwards (else it is untouched)
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BufferCase.
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

// TextBuffer already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class TextBufferTable : public TextBuffer, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(TextBufferTable, Convention) {
    const BufferCase& c = GetParam();
    // A case with a buffer must not have a sizeIn above 32, or the library would be told of room
    // that is not there. The 123 of SizeQuery goes with a null buffer.
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    int size = c.sizeIn;
    const int rc = ORL_GetMPSList(handle_, kSeriesId, &size, c.withBuffer ? buf : nullptr, "");
    EXPECT_EQ(rc, c.expectedRc);
    EXPECT_EQ(size, c.expectedSize);
    if (c.copied)
        EXPECT_STREQ(buf, kSeries);
    else
        EXPECT_EQ(buf[0], '#');
}

// The edge lies between 6 and 7: six bytes would hold the characters but not the NUL, and nothing
// is copied, not even a cut-off text.
INSTANTIATE_TEST_SUITE_P(Cases, TextBufferTable,
                         ::testing::Values(BufferCase{"SizeQuery", 123, false, kPrnErrorBufferTooSmall, 7, false},
                                           BufferCase{"SizeQueryIgnoresNegativeSize", -5, false,
                                                      kPrnErrorBufferTooSmall, 7, false},
                                           BufferCase{"ExactFit", 7, true, kPrnNoError, 7, true},
                                           BufferCase{"RoomToSpare", 32, true, kPrnNoError, 32, true},
                                           BufferCase{"NoRoomForTheNul", 6, true, kPrnErrorBufferTooSmall, 7, false},
                                           BufferCase{"ZeroSize", 0, true, kPrnErrorBufferTooSmall, 7, false},
                                           BufferCase{"NegativeSize", -1, true, kPrnErrorBufferTooSmall, 7, false}),
                         [](const ::testing::TestParamInfo<BufferCase>& p) { return std::string(p.param.name); });

TEST_F(TextBuffer, NullSizeIsRefusedWithNothingTouched) {
    char buf[8] = "#######";
    // Drops whatever opening the printer logged, so that the empty log below speaks for these four
    // calls alone.
    server_.ClearLog();
    EXPECT_EQ(ORL_GetMPSList(handle_, kSeriesId, nullptr, buf, ""), kPrnErrorBadParam);
    EXPECT_EQ(ORL_GetMPSListXML(handle_, nullptr, buf), kPrnErrorBadParam);
    EXPECT_EQ(ORL_GetMPSData(handle_, 1, 1, 204, nullptr, buf, ""), kPrnErrorBadParam);
    EXPECT_EQ(ORL_GetMPSDataXML(handle_, 1, 1, nullptr, buf), kPrnErrorBadParam);
    EXPECT_STREQ(buf, "#######");
    EXPECT_TRUE(server_.RequestLog().empty());
    // Even for a handle that names nothing.
    EXPECT_EQ(ORL_GetMPSList(99, kSeriesId, nullptr, buf, ""), kPrnErrorBadParam);
}

TEST_F(TextBuffer, UnknownHandleEmptiesTheBuffer) {
    // The fixture opened one printer, so handle_ + 1 is a number not handed out here.
    for (int handle : {0, -1, INT_MIN, INT_MAX, handle_ + 1}) {
        char buf[8] = "#######";
        int size = 8;
        EXPECT_EQ(ORL_GetMPSList(handle, kSeriesId, &size, buf, ""), kPrnErrorHandleNotFound) << handle;
        EXPECT_EQ(size, 0);
        EXPECT_EQ(buf[0], '\0');
        // With no room at all the buffer is not written.
        buf[0] = '#';
        // The unknown handle is reported even with zero room, not the short buffer.
        size = 0;
        EXPECT_EQ(ORL_GetMPSDataXML(handle, 1, 1, &size, buf), kPrnErrorHandleNotFound);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(buf[0], '#');
    }
}

TEST_F(TextBuffer, FailedOperationEmptiesTheBuffer) {
    orltest::RouteReply notFound;
    notFound.status = 404;
    // Replaced after SetUp has opened the printer, so it is the list call that meets the 404.
    server_.OverrideRoute("/api/v1/printers/" + std::string(orltest::kSerialA) + "/media", notFound);
    char buf[8] = "#######";
    int size = 8;
    EXPECT_EQ(ORL_GetMPSListXML(handle_, &size, buf), kPrnErrorMediaList);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(TextBuffer, EmptyValueIsASuccess) {
    // <ExpandParam></ExpandParam> of the mechanical settings: present, empty.
    char buf[4] = "###";
    int size = 4;
    EXPECT_EQ(ORL_GetMPSData(handle_, 1, 0, 2025, &size, buf, ""), kPrnNoError);
    EXPECT_STREQ(buf, "");
    size = 4;
    EXPECT_EQ(ORL_GetMPSData(handle_, 1, 0, 2025, &size, nullptr, ""), kPrnErrorBufferTooSmall);
    // An empty text still needs its NUL: 0 + 1.
    EXPECT_EQ(size, 1);
}

TEST_F(TextBuffer, LanguageNullMeansEnglishAndEmptyMeansPlain) {
    // German stands first on purpose: with English first, a null language and an empty one would
    // both give "Film".
    server_.SetDocument(orltest::DocumentRef::BankMedia(orltest::kSerialA, 1),
                        "<data><MediaName xml:lang=\"de\">Folie</MediaName>"
                        "<MediaName xml:lang=\"en\">Film</MediaName></data>");
    EXPECT_EQ(DataText(handle_, 1, 0, 204, nullptr).value, "Film");
    EXPECT_EQ(DataText(handle_, 1, 0, 204, "en").value, "Film");
    EXPECT_EQ(DataText(handle_, 1, 0, 204, "de").value, "Folie");
    EXPECT_EQ(DataText(handle_, 1, 0, 204, "").value, "Folie");  // the first element, no language choice
    EXPECT_EQ(ListText(handle_, 5, nullptr).value, "VX-240 Hall A media");
    EXPECT_EQ(ListText(handle_, 5, "ja").value, "VX-240 ホールA メディア");
}

// The third argument picks the mode when a language is given. With an empty language it has no
// effect here: mode 2 is asked for, yet 720 comes back instead of 1440.
TEST_F(TextBuffer, PrintModeSelectsTheModeWithALanguageOnly) {
    EXPECT_EQ(DataText(handle_, 1, 2, 1015, "en").value, "1440");  // PMI 2's resolution
    EXPECT_EQ(DataText(handle_, 1, 2, 1015, "").value, "720");     // plain: the first mode
    EXPECT_EQ(DataText(handle_, 1, 3, 1017, "en").value, "3");
}

}  // namespace
