// The REST routes of the stand-in, with a plain client.
#include "mediaserver/stand_in_test.h"
#include "support/child_process.h"
#include "support/environment.h"

#include <picojson.h>
#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace standin;

using orltest::kSerialA;
using orltest::kSerialB;
using orltest::ReadSampleFile;

TEST_F(StandIn, PrinterListHoldsTheSamplePrintersWithTheFiveMembers) {
    plain::Reply r = Get("/api/v1/printers");
    ASSERT_EQ(r.status, 200) << r.raw;
    picojson::value v;
    // picojson::parse returns its error text, so an empty string means success.
    ASSERT_EQ(picojson::parse(v, r.body), "");
    const picojson::array& printers = v.get("printers").get<picojson::array>();
    // This has to be an ASSERT, because the lines below index the first two elements.
    ASSERT_EQ(printers.size(), 2u);
    const char* members[] = {"queueName", "IP", "serial", "modelName", "firm"};
    for (const auto& p : printers) {
        // For a missing member picojson's get returns a null value, so is<std::string>() is false
        // and the test names the member instead of stopping.
        for (const char* m : members) EXPECT_TRUE(p.get(m).is<std::string>()) << m;
    }
    EXPECT_EQ(printers[0].get("serial").to_str(), kSerialA);
    EXPECT_EQ(printers[0].get("IP").to_str(), "192.168.10.21");
    EXPECT_EQ(printers[0].get("queueName").to_str(), "VX-240 Hall A");
    EXPECT_EQ(printers[1].get("serial").to_str(), kSerialB);
    // The two escaped bytes are the UTF-8 form of "ü", so the name must pass through the server
    // and its JSON without being re-encoded.
    EXPECT_EQ(printers[1].get("queueName").to_str(), "Proof-B\xc3\xbcro");
}

// With a null sampleFile, the test checks just the status and the Connection header.
struct RouteCase {
    const char* target;
    int status;
    const char* sampleFile;  // expected body, or null
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RouteCase. Without it, a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.target << " -> " << c.status; }

// WithParamInterface adds the table row to the fixture, so each row runs as a test of its own with
// a freshly started server.
class StandInRoutes : public StandIn, public ::testing::WithParamInterface<RouteCase> {};

// The body is compared with the sample file byte for byte, and Content-Length with the number of
// bytes that really arrived. The Connection check stands outside the if, so it holds for error
// replies too.
TEST_P(StandInRoutes, AnswersWithTheDocumentOrAnError) {
    const RouteCase& c = GetParam();
    plain::Reply r = Get(c.target);
    EXPECT_EQ(r.status, c.status) << c.target << "\n" << r.raw;
    if (c.sampleFile) {
        EXPECT_EQ(r.body, ReadSampleFile(c.sampleFile));
        EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    }
    EXPECT_EQ(r.Header("Connection"), "close");
}

// A query without a bank gets the printer's list, and one with a bank gets that bank's document;
// format may be left out. A readable query that names nothing gets 404. One that cannot be read or
// lacks a needed part gets 400: bank=x, mecha without a bank, icc without pmi, or no type. A
// profile asked for without a bank is 404 on a printer.
INSTANTIATE_TEST_SUITE_P(
    Table, StandInRoutes,
    ::testing::Values(RouteCase{"/api/v1/printers/VX2400117/media?format=xml&type=media", 200,
                                "printers/VX2400117/media.xml"},
                      RouteCase{"/api/v1/printers/VX2400117/media?type=media", 200, "printers/VX2400117/media.xml"},
                      RouteCase{"/api/v1/printers/VX2400117/media?bank=1&format=xml&type=media", 200,
                                "printers/VX2400117/bank1/media.xml"},
                      RouteCase{"/api/v1/printers/VX2400117/media?bank=2&format=xml&type=mecha", 200,
                                "printers/VX2400117/bank2/mecha.xml"},
                      RouteCase{"/api/v1/printers/VX1600388/media?bank=3&format=xml&type=media", 200,
                                "printers/VX1600388/bank3/media.xml"},
                      RouteCase{"/api/v1/printers/VX2400117/media?bank=1&pmi=1&profile_type=0&type=icc", 200,
                                "printers/VX2400117/bank1/icc/p1-t0_VX240_GV_720x1080_8p.icc"},
                      RouteCase{"/api/v1/printers/VX2400117/media?bank=1&pmi=2&profile_type=1&type=icc", 200,
                                "printers/VX2400117/bank1/icc/p2-t1.icc"},
                      // unknown bank, printer, profile, path
                      RouteCase{"/api/v1/printers/VX2400117/media?bank=3&format=xml&type=media", 404, nullptr},
                      RouteCase{"/api/v1/printers/VX2400117/media?bank=5&pmi=2&profile_type=0&type=icc", 404, nullptr},
                      RouteCase{"/api/v1/printers/VX2400117/media?pmi=1&profile_type=0&type=icc", 404, nullptr},
                      RouteCase{"/api/v1/printers/NOSUCH/media?format=xml&type=media", 404, nullptr},
                      RouteCase{"/api/v1/printers/VX2400117/settings", 404, nullptr},
                      RouteCase{"/api/v1/printers/", 404, nullptr},
                      RouteCase{"/api/v1/printers//attributes", 404, nullptr},
                      RouteCase{"/api/v1/server/parse/1?format=xml&type=media", 404, nullptr},
                      RouteCase{"/api/v2/printers", 404, nullptr},
                      // queries the server cannot serve
                      RouteCase{"/api/v1/printers/VX2400117/media?bank=x&format=xml&type=media", 400, nullptr},
                      RouteCase{"/api/v1/printers/VX2400117/media?format=json&type=media", 400, nullptr},
                      RouteCase{"/api/v1/printers/VX2400117/media?format=xml&type=mecha", 400, nullptr},
                      RouteCase{"/api/v1/printers/VX2400117/media?bank=1&profile_type=0&type=icc", 400, nullptr},
                      RouteCase{"/api/v1/printers/VX2400117/media?format=xml", 400, nullptr},
                      RouteCase{"/api/v1/printers/VX2400117/media?type=html", 400, nullptr}));

// The attachment name comes from the sample's file name. In p1-t0_VX240_GV_720x1080_8p.icc it is
// the part after "p1-t0_", while p2-t1.icc has no such part and its reply goes without the header.
TEST_F(StandIn, ProfileRepliesNameTheirAttachmentWhenTheyHaveOne) {
    plain::Reply named = Get(MediaPath(kSerialA) + "?bank=1&pmi=1&profile_type=0&type=icc");
    EXPECT_EQ(named.Header("Content-Disposition"), "attachment; filename=VX240_GV_720x1080_8p.icc");
    // An ICC profile holds the signature "acsp" at bytes 36 to 39 of its header, so this shows
    // that a real profile arrived and not an error text.
    EXPECT_EQ(named.body.substr(36, 4), "acsp");
    plain::Reply unnamed = Get(MediaPath(kSerialA) + "?bank=1&pmi=2&profile_type=1&type=icc");
    EXPECT_EQ(unnamed.status, 200);
    // This searches the header text itself, because Header returns an empty string both for a
    // missing header and for an empty one.
    EXPECT_EQ(unnamed.headers.find("Content-Disposition"), std::string::npos);
}

TEST_F(StandIn, AttributeWordIsDecimalAndSettable) {
    // The body is the bare number as text. In hexadecimal 32 would read "20", and the 48 set below
    // would read "30".
    EXPECT_EQ(Get("/api/v1/printers/VX2400117/attributes").body, "32");
    EXPECT_EQ(Get("/api/v1/printers/VX1600388/attributes").body, "0");
    server_.SetAttributes(kSerialB, 48);
    plain::Reply r = Get("/api/v1/printers/VX1600388/attributes");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "48");
    EXPECT_EQ(Get("/api/v1/printers/NOSUCH/attributes").status, 404);
}

TEST_F(StandIn, WrongOrMissingTokenGets401) {
    const int port = server_.HttpPort();
    // The wrong token has the right length and differs from kToken in its last letter alone, so a
    // comparison that stops early would let it pass.
    const std::string wrong = "Abcdefh", empty;
    // A null pointer leaves the header out altogether, while the empty string used further down
    // sends the header without a value. Both must be refused.
    EXPECT_EQ(plain::Parse(plain::Exchange(port, plain::GetRequest("/api/v1/printers", nullptr))).status, 401);
    EXPECT_EQ(plain::Parse(plain::Exchange(port, plain::GetRequest("/api/v1/printers", &wrong))).status, 401);
    EXPECT_EQ(plain::Parse(plain::Exchange(port, plain::GetRequest("/api/v1/printers", &empty))).status, 401);
    EXPECT_EQ(plain::Parse(plain::Exchange(port, plain::GetRequest("/api/v1/printers", &kToken))).status, 200);
}

TEST(StandInToken, UnsetTokenMeansTheEmptyToken) {
    // The variable is removed before the server starts, so that a token left in the environment of
    // the test run cannot decide the result.
    orltest::UnsetEnv("ORL_MDL_TOKEN");
    orltest::MediaServer server;
    // Get sends the token header even when the token is empty, so this request carries the header
    // with no value.
    EXPECT_EQ(plain::Get(server.HttpPort(), "/api/v1/printers", "").status, 200);
    EXPECT_EQ(plain::Get(server.HttpPort(), "/api/v1/printers", kToken).status, 401);
}

// Ids count up from 1 for each accepted upload, even when the bytes are the same: the second
// upload of this package gets 2 and does not share the first one's id. Both stay available side by
// side.
TEST_F(StandIn, UploadedPackageIsServedUnderItsParseId) {
    const int port = server_.HttpPort();
    const std::string package = ReadSampleFile("packages/sample.orlpkg");
    plain::Reply first =
        plain::Parse(plain::Exchange(port, plain::UploadRequest(port, "sample.orlpkg", package, kToken)));
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body, "{\"id\":1}");
    plain::Reply second =
        plain::Parse(plain::Exchange(port, plain::UploadRequest(port, "sample.orlpkg", package, kToken)));
    EXPECT_EQ(second.body, "{\"id\":2}");

    EXPECT_EQ(Get("/api/v1/server/parse/1?format=xml&type=media").body, ReadSampleFile("packages/sample/media.xml"));
    // bank=0 is a real bank with a document of its own. Leaving the bank out, as in the request
    // before, gives the package's list instead.
    EXPECT_EQ(Get("/api/v1/server/parse/2?bank=0&format=xml&type=media").body,
              ReadSampleFile("packages/sample/bank0/media.xml"));
    EXPECT_EQ(Get("/api/v1/server/parse/1?bank=1&format=xml&type=mecha").body,
              ReadSampleFile("packages/sample/bank1/mecha.xml"));
    // Bank 0's profiles are asked for without a bank.
    plain::Reply icc = Get("/api/v1/server/parse/1?pmi=1&profile_type=0&type=icc");
    // The same kind of query without a bank gets 404 on a printer; the fallback to bank 0 is seen
    // here for an uploaded package.
    EXPECT_EQ(icc.body, ReadSampleFile("packages/sample/bank0/icc/p1-t0_PKG_PO_720x1080_8p.icc"));
    EXPECT_EQ(icc.Header("Content-Disposition"), "attachment; filename=PKG_PO_720x1080_8p.icc");
    EXPECT_EQ(Get("/api/v1/server/parse/3?format=xml&type=media").status, 404);
    // An id that is not a number counts as unknown and gives 404, unlike a bank that is not a
    // number, which gives 400.
    EXPECT_EQ(Get("/api/v1/server/parse/x?format=xml&type=media").status, 404);
}

TEST_F(StandIn, BadUploadsGet400) {
    const int port = server_.HttpPort();
    const std::string package = ReadSampleFile("packages/sample.orlpkg");
    // These bytes go inside a well-formed multipart request with the right token, so the 400 must
    // come from reading the package. In the "list 999" case the header promises 999 bytes while
    // far fewer follow, so the length has to be checked against what is left. The last entry is a
    // file part with no bytes in it.
    const std::string cases[] = {
        "not a package",
        package.substr(0, package.size() / 2),         // cut short
        package.substr(0, package.size() - 4),         // no END
        package + "trailing",                          // bytes after END
        "ORLMDL-PACKAGE 1\nlist 999\n<data/>\nEND\n",  // length beyond the end
        "ORLMDL-PACKAGE 1\nicc 1 x 0 - 1\nA\nEND\n",   // bad number
        "ORLMDL-PACKAGE 1\nsomething 1\nA\nEND\n",     // unknown section
        "",
    };
    for (const auto& bytes : cases) {
        plain::Reply r = plain::Parse(plain::Exchange(port, plain::UploadRequest(port, "p.orlpkg", bytes, kToken)));
        EXPECT_EQ(r.status, 400) << bytes.substr(0, 40);
    }
    // Not multipart at all.
    const std::string body = "ORLMDL-PACKAGE 1\nEND\n";
    std::string request =
        "POST /api/v1/server/parse HTTP/1.1\r\nX-KorvanSetupAgent-Token: " + kToken +
        "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body;
    EXPECT_EQ(plain::Parse(plain::Exchange(port, request)).status, 400);
    // A GET of the upload path is the wrong method.
    EXPECT_EQ(Get("/api/v1/server/parse").status, 405);
}

// The server program is run in its --make-package mode on the sample's source folder, and the
// result must equal the stored package byte for byte. This also requires the output to be the same
// on each run, with nothing in it that depends on the time or on the order in which a folder is
// listed.
TEST(StandInPackage, SampleFileMatchesItsSourceFolder) {
    // unique_path replaces each % with a random hexadecimal digit, so test runs at the same time
    // do not write to the same file.
    const std::string out =
        (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("orl_pkg_%%%%-%%%%")).string();
    orltest::ChildOptions make;
    make.program = ORL_MEDIASERVER_PATH;
    make.args = {"--make-package", orltest::SampleDataDir() + "/packages/sample", out};
    // If the program fails there may be no output to read, so the test stops here.
    ASSERT_EQ(orltest::ChildProcess(make).Join(), 0);
    // Binary mode keeps the bytes unchanged on platforms that translate line ends in text mode.
    std::FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string built;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) built.append(buf, n);
    std::fclose(f);
    // The file is removed before the comparison, so a mismatch leaves nothing behind in the
    // temporary folder.
    std::remove(out.c_str());
    EXPECT_EQ(built, ReadSampleFile("packages/sample.orlpkg"))
        << "rebuild the sample with orl_mediaserver --make-package (see tools/mediaserver/README.md)";
}

}  // namespace
