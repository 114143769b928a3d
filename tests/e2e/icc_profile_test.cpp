// One ICC profile into a folder: argument checks, the request sent, file
// names from the reply (server-given, reduced to one component, or
// generated), the bytes written and the folders made.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ORL_MDL.h"
#include "e2e/e2e_support.h"
#include "e2e/icc_support.h"

namespace {

namespace fs = boost::filesystem;
using icc::IccQuery;
using icc::Names;
using orltest::kSerialA;

// ---------------------------------------------------------------------------
// Argument checks and the request line, on a printer and on a package.

struct ArgCase {
    const char* name;
    bool package;        // opened from the sample package (no serial)
    const char* folder;  // "" empty text, "file" an existing regular file, else a new folder below the scratch dir
    int bank, pmi, type;
    int expected;
    const char* query;  // the one request sent; null: nothing sent
};

void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

// Runs each row on its own server, scratch folder and handle, the handle coming from a printer or
// from the sample package as the row asks.
class IccArguments : public ::testing::TestWithParam<ArgCase> {
protected:
    void SetUp() override {
        if (GetParam().package) {
            handle_ = ORL_OpenFile(orltest::SamplePackagePath().c_str());
            ASSERT_GT(handle_, 0);
            // A package has no serial to build the media path from, so a list call is made first
            // and the path taken from the request it caused.
            ASSERT_EQ(e2e::ListXml(handle_).rc, kPrnNoError);  // learns the parse path
            mediaPath_ = server_.RequestLog().back().path;
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            ASSERT_EQ(mediaPath_.rfind("/api/v1/server/parse/", 0), 0u) << mediaPath_;
        } else {
            handle_ = ORL_Open(kSerialA, kOpenTypeSerial);
            ASSERT_GT(handle_, 0);
            mediaPath_ = icc::MediaPath(kSerialA);
        }
        // Drops the requests of the setup, so that the log shows just what the call under test
        // sends.
        server_.ClearLog();
    }

    orltest::MediaServer server_;
    icc::ScratchDir dir_;
    int handle_ = 0;
    std::string mediaPath_;
};

TEST_P(IccArguments, ChecksThenOneRequest) {
    const ArgCase& c = GetParam();
    const std::string file = dir_ / "file";
    e2e::WriteFile(file, "not a folder");
    const std::string folder = std::string(c.folder) == "file" ? file
                               : *c.folder == '\0'             ? std::string()
                                                               : dir_ / c.folder;

    EXPECT_EQ(ORL_WriteIccProfileToFile(handle_, c.bank, c.pmi, c.type, folder.c_str()), c.expected);

    const std::vector<orltest::LoggedRequest> log = server_.RequestLog();
    if (!c.query) {
        EXPECT_TRUE(log.empty());
    } else {
        ASSERT_EQ(log.size(), 1u);  // the media list is not consulted
        const std::string target = mediaPath_ + "?" + c.query;
        EXPECT_EQ(log[0].target, target);
        EXPECT_EQ(log[0].head.substr(0, log[0].head.find("\r\n") + 2), "GET " + target + " HTTP/1.1\r\n");
    }
    // The folder (parents included) is made only after a successful download.
    if (!folder.empty() && folder != file) {
        EXPECT_EQ(fs::is_directory(folder), c.expected == kPrnNoError);
    }
    EXPECT_EQ(e2e::ReadFile(file), "not a folder");
}

// Banks 1 to 30 are sent even if the printer doesn't have them; the server then answers with the
// failure. Bank 0 is valid only for a package, where the bank key is left out of the query. A
// negative pmi is refused, but an unlisted one and any type, even -5, go out unchanged. An
// existing file as folder is refused before the download.
const ArgCase kArgCases[] = {
    {"EmptyFolder", false, "", 1, 1, 0, kPrnErrorBadParam, nullptr},
    {"FileAsFolder", false, "file", 1, 1, 0, kPrnErrorFileAccess, nullptr},
    {"Bank0WithSerial", false, "a/b", 0, 1, 0, kPrnErrorBadParam, nullptr},
    {"Bank31", false, "a/b", 31, 1, 0, kPrnErrorBadParam, nullptr},
    {"BankMinus1", false, "a/b", -1, 1, 0, kPrnErrorBadParam, nullptr},
    {"PmiMinus1", false, "a/b", 1, -1, 0, kPrnErrorBadParam, nullptr},
    {"Written", false, "a/b", 1, 1, 0, kPrnNoError, "bank=1&pmi=1&profile_type=0&type=icc"},
    {"Bank30Sent", false, "a/b", 30, 1, 0, kPrnErrorRequestFailed, "bank=30&pmi=1&profile_type=0&type=icc"},
    {"UnknownBank404", false, "a/b", 3, 1, 0, kPrnErrorRequestFailed, "bank=3&pmi=1&profile_type=0&type=icc"},
    {"PmiNotListedSent", false, "a/b", 1, 9, 0, kPrnErrorRequestFailed, "bank=1&pmi=9&profile_type=0&type=icc"},
    {"TypeMinus5SentUnchanged", false, "a/b", 1, 1, -5, kPrnErrorRequestFailed,
     "bank=1&pmi=1&profile_type=-5&type=icc"},
    {"PackageEmptyFolder", true, "", 0, 1, 0, kPrnErrorBadParam, nullptr},
    {"PackageBank0NoBankKey", true, "a/b", 0, 2, 0, kPrnNoError, "pmi=2&profile_type=0&type=icc"},
    {"PackageBank0Missing", true, "a/b", 0, 2, 1, kPrnErrorRequestFailed, "pmi=2&profile_type=1&type=icc"},
    {"PackageBank1", true, "a/b", 1, 1, 0, kPrnNoError, "bank=1&pmi=1&profile_type=0&type=icc"},
    {"PackageBank31", true, "a/b", 31, 1, 0, kPrnErrorBadParam, nullptr},
    {"PackageBankMinus1", true, "a/b", -1, 1, 0, kPrnErrorBadParam, nullptr},
    {"PackagePmiMinus1", true, "a/b", 0, -1, 0, kPrnErrorBadParam, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, IccArguments, ::testing::ValuesIn(kArgCases),
                         [](const ::testing::TestParamInfo<ArgCase>& i) { return std::string(i.param.name); });

// Fixes the order of the checks: with a null path and an unknown handle together, the path is
// reported. A closed handle is treated like one that was never opened.
TEST(IccArgumentsNoPrinter, NullPathAndUnknownHandle) {
    orltest::MediaServer server;
    const int handle = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    icc::ScratchDir dir;
    server.ClearLog();
    EXPECT_EQ(ORL_WriteIccProfileToFile(handle + 1, 1, 1, 0, nullptr), kPrnErrorBadParam);
    EXPECT_EQ(ORL_WriteIccProfileToFile(handle + 1, 1, 1, 0, (dir / "x").c_str()), kPrnErrorHandleNotFound);
    ASSERT_EQ(ORL_Close(handle), kPrnNoError);
    EXPECT_EQ(ORL_WriteIccProfileToFile(handle, 1, 1, 0, (dir / "x").c_str()), kPrnErrorHandleNotFound);
    EXPECT_TRUE(server.RequestLog().empty());
    // None of the refused calls made the folder x either.
    EXPECT_TRUE(Names(dir.Root()).empty());
}

// ---------------------------------------------------------------------------
// Replies: the status decides, the server-given name is reduced to its last
// component, and nothing is written outside the given folder.

const std::string kQuery = IccQuery(1, 1, 0);
// The length is given because the text starts with a NUL byte, where a plain literal would end.
// NUL, CR LF and 0xFF show up any handling of the profile as text: 2 + 7 + 2 + 1 = 12 bytes.
const std::string kBody("\0\x01profile\r\n\xff", 12);

struct ReplyCase {
    const char* name;
    orltest::RouteReply::Action action;
    int status;
    const char* disposition;  // value of Content-Disposition; null: no header
    int expected;
    const char* file;  // the one file written; null: none
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// Opens the printer before the route is overridden, so the odd replies touch only the profile
// request.
class IccReplies : public ::testing::TestWithParam<ReplyCase> {
protected:
    void SetUp() override {
        handle_ = ORL_Open(kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
    }
    orltest::MediaServer server_;
    icc::ScratchDir dir_;
    int handle_ = 0;
};

TEST_P(IccReplies, NameAndFile) {
    const ReplyCase& c = GetParam();
    orltest::RouteReply reply = icc::ProfileReply(kQuery, nullptr, kBody);
    reply.action = c.action;
    reply.status = c.status;
    if (c.disposition) reply.headers.push_back(std::string("Content-Disposition: ") + c.disposition);
    server_.OverrideRoute(icc::MediaPath(kSerialA), reply);

    const fs::path folder = dir_.Root() / "out" / "icc";
    EXPECT_EQ(ORL_WriteIccProfileToFile(handle_, 1, 1, 0, folder.string().c_str()), c.expected);

    if (c.expected == kPrnErrorRequestFailed) {
        EXPECT_TRUE(Names(dir_.Root()).empty());  // no folder made
        return;
    }
    // Created in every other case; nothing beside it or above it.
    EXPECT_EQ(Names(dir_.Root()), std::vector<std::string>{"out"});
    EXPECT_EQ(Names(dir_.Root() / "out"), std::vector<std::string>{"icc"});
    if (c.file) {
        EXPECT_EQ(Names(folder), std::vector<std::string>{c.file});
        EXPECT_EQ(e2e::ReadFile(folder / c.file), kBody);
    } else {
        EXPECT_TRUE(Names(folder).empty());
    }
}

using A = orltest::RouteReply;
// The name is everything after "filename=", including a later "; size=3". It is cut after the last
// slash, backslash or drive colon: C:\icc\evil.icc gives evil.icc, and sub/ gives nothing. What is
// then left is refused if it is empty, "." or "..", or holds a quote or an asterisk; quotes are
// not stripped.
const ReplyCase kReplyCases[] = {
    {"NotFound", A::kReply, 404, "attachment; filename=p.icc", kPrnErrorRequestFailed, nullptr},
    {"ServerError", A::kReply, 500, nullptr, kPrnErrorRequestFailed, nullptr},
    {"ClosedUnanswered", A::kClose, 200, nullptr, kPrnErrorRequestFailed, nullptr},
    {"PlainName", A::kReply, 200, "attachment; filename=Gloss.icc", kPrnNoError, "Gloss.icc"},
    {"QuotedNameRefused", A::kReply, 200, "attachment; filename=\"p.icc\"", kPrnErrorFileAccess, nullptr},
    {"WildcardRefused", A::kReply, 200, "attachment; filename=p*.icc", kPrnErrorFileAccess, nullptr},
    {"ParametersKept", A::kReply, 200, "attachment; filename=p.icc; size=3", kPrnNoError, "p.icc; size=3"},
    {"BackslashTraversal", A::kReply, 200, "attachment; filename=..\\..\\evil.icc", kPrnNoError, "evil.icc"},
    {"SlashTraversal", A::kReply, 200, "attachment; filename=../../evil.icc", kPrnNoError, "evil.icc"},
    {"AbsolutePath", A::kReply, 200, "attachment; filename=/orl-icc-evil.icc", kPrnNoError, "orl-icc-evil.icc"},
    {"SubFolder", A::kReply, 200, "attachment; filename=sub/x.icc", kPrnNoError, "x.icc"},
    {"DrivePath", A::kReply, 200, "attachment; filename=C:\\icc\\evil.icc", kPrnNoError, "evil.icc"},
    {"DriveRelative", A::kReply, 200, "attachment; filename=c:evil.icc", kPrnNoError, "evil.icc"},
    {"DotDot", A::kReply, 200, "attachment; filename=..", kPrnErrorFileAccess, nullptr},
    {"Dot", A::kReply, 200, "attachment; filename=.", kPrnErrorFileAccess, nullptr},
    {"BackslashDotDot", A::kReply, 200, "attachment; filename=a\\..", kPrnErrorFileAccess, nullptr},
    {"TrailingSlash", A::kReply, 200, "attachment; filename=sub/", kPrnErrorFileAccess, nullptr},
    {"EmptyName", A::kReply, 200, "attachment; filename=", kPrnErrorFileAccess, nullptr},
    {"DriveOnly", A::kReply, 200, "attachment; filename=D:", kPrnErrorFileAccess, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, IccReplies, ::testing::ValuesIn(kReplyCases),
                         [](const ::testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

using IccFiles = icc::IccFilesTest;

TEST_F(IccFiles, ServerNameAndBytesUnchanged) {
    ASSERT_EQ(Write(2, 4, 1, dir_ / "p"), kPrnNoError);
    EXPECT_EQ(Names(dir_ / "p"), std::vector<std::string>{"VX240_BL_720x1440_12p_W_RGB.icc"});
    EXPECT_EQ(e2e::ReadFile(dir_ / "p/VX240_BL_720x1440_12p_W_RGB.icc"),
              icc::SampleProfile(kSerialA, 2, "p4-t1_VX240_BL_720x1440_12p_W_RGB.icc"));
}

TEST_F(IccFiles, GeneratedNamesDifferEachTime) {
    // Bank 1, PMI 2, type 1 comes without Content-Disposition.
    ASSERT_EQ(Write(1, 2, 1, dir_ / "g"), kPrnNoError);
    ASSERT_EQ(Write(1, 2, 1, dir_ / "g"), kPrnNoError);
    const std::vector<std::string> names = Names(dir_ / "g");
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        EXPECT_TRUE(icc::IsGeneratedName(name)) << name;
        EXPECT_EQ(name.size(), 23u);
        EXPECT_EQ(e2e::ReadFile(dir_.Root() / "g" / name), icc::SampleProfile(kSerialA, 1, "p2-t1.icc"));
    }
}

TEST_F(IccFiles, EmptyBodyLeavesEmptyFile) {
    // An empty body is a successful download, not a failure, and must still create the file.
    server_.OverrideRoute(icc::MediaPath(kSerialA), icc::ProfileReply(kQuery, "empty.icc", ""));
    ASSERT_EQ(Write(1, 1, 0, dir_ / "e"), kPrnNoError);
    EXPECT_EQ(Names(dir_ / "e"), std::vector<std::string>{"empty.icc"});
    EXPECT_EQ(fs::file_size(dir_ / "e/empty.icc"), 0u);
}

TEST_F(IccFiles, ExistingFileIsReplaced) {
    fs::create_directories(dir_ / "r");
    e2e::WriteFile(dir_ / "r/keep.icc", std::string(1000, 'x'));
    e2e::WriteFile(dir_ / "r/other.icc", "other");
    server_.OverrideRoute(icc::MediaPath(kSerialA), icc::ProfileReply(kQuery, "keep.icc", "abc"));
    ASSERT_EQ(Write(1, 1, 0, dir_ / "r"), kPrnNoError);
    EXPECT_EQ(e2e::ReadFile(dir_ / "r/keep.icc"), "abc");
    EXPECT_EQ(e2e::ReadFile(dir_ / "r/other.icc"), "other");
}

TEST_F(IccFiles, ChunkedReplyWrittenWhole) {
    orltest::RouteReply reply = icc::ProfileReply(kQuery, "chunked.icc", kBody);
    reply.chunkSize = 5;
    server_.OverrideRoute(icc::MediaPath(kSerialA), reply);
    ASSERT_EQ(Write(1, 1, 0, dir_ / "c"), kPrnNoError);
    EXPECT_EQ(e2e::ReadFile(dir_ / "c/chunked.icc"), kBody);
}

TEST_F(IccFiles, FolderForms) {
    // Under a regular file: passes the check (nothing exists there), the
    // profile is downloaded, then the folder cannot be made.
    e2e::WriteFile(dir_ / "plain", "x");
    server_.ClearLog();
    EXPECT_EQ(Write(1, 1, 0, dir_ / "plain/sub"), kPrnErrorFileAccess);
    EXPECT_EQ(server_.RequestLog().size(), 1u);

    // A name the file system cannot take counts as not there: the profile is
    // downloaded, then the folder cannot be made.
    server_.ClearLog();
    EXPECT_EQ(Write(1, 1, 0, dir_ / (std::string(300, 'n') + "/sub")), kPrnErrorFileAccess);
    EXPECT_EQ(server_.RequestLog().size(), 1u);

    // A trailing separator.
    EXPECT_EQ(Write(1, 1, 0, dir_ / "t/"), kPrnNoError);
    EXPECT_EQ(Names(dir_ / "t"), std::vector<std::string>{"VX240_GV_720x1080_8p.icc"});

    EXPECT_EQ(Names(dir_.Root()), (std::vector<std::string>{"plain", "t"}));
}

}  // namespace
