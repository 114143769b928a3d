// Media requests: which requests are sent, in which order, how long documents
// are kept, the codes of failed lookups, and the request heads.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/environment.h"

namespace {

using e2e::MediaTarget;
using e2e::Targets;
using orltest::kSerialA;

// Checks the lookups of list and bank values by the requests they cause. A lookup with a known id
// first needs the printer's media list and then, for a bank value, that bank's media or mecha
// document; both are served from memory while they are younger than 500 ms. The fixture clears the
// log after opening the printer, so every logged target belongs to the test's own calls. Tests
// that replace a document already fetched must let the kept copy age first.
const std::string kList = MediaTarget(kSerialA, "format=xml&type=media");
std::string Bank(int bank, const char* type) {
    return MediaTarget(kSerialA, "bank=" + std::to_string(bank) + "&format=xml&type=" + type);
}

class MediaRequests : public ::testing::Test {
protected:
    // Opening comes before ClearLog so that requests made by the open are not counted.
    void SetUp() override {
        handle_ = ORL_Open(kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
        server_.ClearLog();
    }
    // Lets every document of the printer grow older than 500 ms.
    static void LetDocumentsAge() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }

    orltest::MediaServer server_;
    int handle_ = 0;
};

// Three lookups cost two requests: the first fetches list and bank document, the second reads the
// same bank document and the third the same list. Once both are old, a single bank value fetches
// both again, list first.
TEST_F(MediaRequests, DocumentsAreKeptFor500Ms) {
    EXPECT_EQ(e2e::DataText(handle_, 1, 1, 204).value, "Glossy Vinyl");
    EXPECT_EQ(e2e::DataText(handle_, 1, 1, 205).value, "GV-Standard");
    EXPECT_EQ(e2e::ListText(handle_, 4).value, "VX-240");
    EXPECT_EQ(Targets(server_), (std::vector<std::string>{kList, Bank(1, "media")}));

    LetDocumentsAge();
    server_.ClearLog();
    EXPECT_EQ(e2e::DataText(handle_, 1, 1, 204).rc, kPrnNoError);
    EXPECT_EQ(Targets(server_), (std::vector<std::string>{kList, Bank(1, "media")}));
}

TEST_F(MediaRequests, TypeFollowsTheItemId) {
    EXPECT_EQ(e2e::DataText(handle_, 2, 1, 2001).rc, kPrnNoError);
    EXPECT_EQ(e2e::DataText(handle_, 2, 1, 204).rc, kPrnNoError);
    EXPECT_EQ(e2e::DataText(handle_, -3, 1, 204).rc, kPrnErrorRequestFailed);  // sent all the same
    EXPECT_EQ(Targets(server_),
              (std::vector<std::string>{kList, Bank(2, "mecha"), Bank(2, "media"), Bank(-3, "media")}));
}

TEST_F(MediaRequests, XmlTypeOtherThanOneAsksForMechaButIsKeptApart) {
    const e2e::Text seven = e2e::DataXml(handle_, 1, 7);
    ASSERT_EQ(seven.rc, kPrnNoError);
    EXPECT_EQ(seven.value, orltest::ReadSampleFile("printers/VX2400117/bank1/mecha.xml"));
    EXPECT_EQ(e2e::DataXml(handle_, 1, 2).value, seven.value);
    EXPECT_EQ(e2e::DataXml(handle_, 1, 1).value, orltest::ReadSampleFile("printers/VX2400117/bank1/media.xml"));
    EXPECT_EQ(e2e::DataXml(handle_, 1, 7).rc, kPrnNoError);  // still fresh: no request
    EXPECT_EQ(Targets(server_),
              (std::vector<std::string>{kList, Bank(1, "mecha"), Bank(1, "mecha"), Bank(1, "media")}));
    EXPECT_EQ(e2e::ListXml(handle_).value, orltest::ReadSampleFile("printers/VX2400117/media.xml"));
}

// The id is checked before anything is fetched, so not even the list is requested. Which ids are
// known depends on the call: 0 and 3 are refused for bank data but valid for the list.
TEST_F(MediaRequests, UnknownIdsSendNothing) {
    for (int id : {1, 2, 8, 203, 1003, 2013, 2026, -1})
        EXPECT_EQ(e2e::ListText(handle_, id).rc, kPrnErrorUnknownId) << id;
    for (int id : {0, 3, 5, 7, 203, 1003, 2013, 2026})  // below 200, or absent
        EXPECT_EQ(e2e::DataText(handle_, 1, 1, id).rc, kPrnErrorUnknownId) << id;
    EXPECT_TRUE(server_.RequestLog().empty());
}

TEST_F(MediaRequests, MissingValuesAndDocuments) {
    EXPECT_EQ(e2e::ListText(handle_, 3).value, "3");                                    // the list's own count
    EXPECT_EQ(e2e::ListText(handle_, 204).rc, kPrnErrorRequestFailed);                  // no MediaName in the list
    EXPECT_EQ(e2e::ListText(handle_, 0, "en").value, e2e::ListText(handle_, 0).value);  // "data" itself
    EXPECT_EQ(e2e::DataText(handle_, 9, 1, 204).rc, kPrnErrorRequestFailed);            // no bank 9
    EXPECT_EQ(e2e::DataXml(handle_, 9, 2).rc, kPrnErrorRequestFailed);
}

TEST_F(MediaRequests, ListFailureFailsEveryBankRequest) {
    orltest::RouteReply notFound;
    notFound.status = 404;
    // Tying the 404 to the list's query leaves the bank documents available, so the bank calls
    // fail because of the list alone. The failure is not remembered: each of the four calls asks
    // again.
    notFound.query = std::string("format=xml&type=media");
    server_.OverrideRoute("/api/v1/printers/" + std::string(kSerialA) + "/media", notFound);
    EXPECT_EQ(e2e::ListXml(handle_).rc, kPrnErrorMediaList);
    EXPECT_EQ(e2e::ListText(handle_, 4).rc, kPrnErrorMediaList);
    EXPECT_EQ(e2e::DataText(handle_, 1, 1, 204).rc, kPrnErrorMediaList);
    EXPECT_EQ(e2e::DataXml(handle_, 1, 1).rc, kPrnErrorMediaList);
    // Only list requests went out, one per call.
    EXPECT_EQ(Targets(server_), std::vector<std::string>(4, kList));
}

// The first lookup stores good documents, and without the ageing step they would hide the broken
// list. The bank's own document is still intact on the server, yet its lookup fails as well
// because the list is read first.
TEST_F(MediaRequests, MalformedListIsAnUnexpectedFailure) {
    ASSERT_EQ(e2e::DataText(handle_, 1, 1, 204).rc, kPrnNoError);
    server_.SetDocument(orltest::DocumentRef::MediaList(kSerialA), "<data><count>1</count>");
    LetDocumentsAge();
    EXPECT_EQ(e2e::ListXml(handle_).rc, kPrnErrorUnexpected);
    EXPECT_EQ(e2e::DataText(handle_, 1, 1, 204).rc, kPrnErrorUnexpected);
}

TEST_F(MediaRequests, EmptyListIsKeptOnlyBesideABankDocument) {
    server_.SetDocument(orltest::DocumentRef::MediaList(kSerialA), "");
    for (int call = 0; call < 2; ++call) {
        // The "#" makes the check meaningful: the buffer can only compare equal to "" if the call
        // really wrote an empty string.
        char buf[8] = "#";
        int size = sizeof buf;
        EXPECT_EQ(ORL_GetMPSListXML(handle_, &size, buf), kPrnNoError);
        EXPECT_STREQ(buf, "");
    }
    EXPECT_EQ(Targets(server_), std::vector<std::string>(2, kList));  // fetched again at once

    // The bank call fetches the empty list once more and then stores the bank document. From then
    // on the empty list counts as kept, so the list call after it adds no request.
    server_.ClearLog();
    EXPECT_EQ(e2e::DataXml(handle_, 1, 1).rc, kPrnNoError);
    EXPECT_EQ(e2e::ListXml(handle_).rc, kPrnNoError);  // a bank document is stored now: kept
    EXPECT_EQ(Targets(server_), (std::vector<std::string>{kList, Bank(1, "media")}));
}

TEST_F(MediaRequests, EveryRequestCarriesTheClientHeaders) {
    ASSERT_EQ(e2e::ListXml(handle_).rc, kPrnNoError);
    const std::vector<orltest::LoggedRequest> log = server_.RequestLog();
    // Asserted because log[0] is read next. The token header is checked for presence, not for its
    // value.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Header("User-Agent"), "TVC/1.0");
    EXPECT_TRUE(log[0].HasHeader("X-KorvanSetupAgent-Token"));
}

// The request heads, byte for byte, with the token of $ORL_MDL_TOKEN.
TEST(RequestHead, BytesAsSent) {
    orltest::SetEnv("ORL_MDL_TOKEN", "Tok1234");
    orltest::MediaServer server;  // inherits the token
    const int h = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_EQ(h, 1);
    ASSERT_EQ(e2e::DataText(h, 2, 1, 2001).rc, kPrnNoError);
    const std::vector<orltest::LoggedRequest> log = server.RequestLog();
    ASSERT_EQ(log.size(), 3u);
    const std::string tail =
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: TVC/1.0\r\n"
        "X-KorvanSetupAgent-Token: Tok1234\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(log[0].head, "GET /api/v1/printers" + tail);
    EXPECT_EQ(log[1].head, "GET /api/v1/printers/VX2400117/media?format=xml&type=media" + tail);
    EXPECT_EQ(log[2].head, "GET /api/v1/printers/VX2400117/media?bank=2&format=xml&type=mecha" + tail);
    for (const orltest::LoggedRequest& r : log) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_TRUE(r.body.empty());
        EXPECT_TRUE(r.complete);
    }
}

}  // namespace
