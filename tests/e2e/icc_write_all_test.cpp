// Every ICC profile of every bank into subfolders: the walk's order, its
// folders, and which failure the result reports.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ORL_MDL.h"
#include "e2e/e2e_support.h"
#include "e2e/icc_support.h"
#include "support/environment.h"

namespace {

namespace fs = boost::filesystem;
using icc::IccQuery;
using icc::Names;
using orltest::kSerialA;

// Runs the write-all call against a local media server and judges it from two sides: the requests
// the server logged and the files left in a scratch folder. The call under test fetches the
// printer's media list first, then takes the listed banks in turn, makes a subfolder named by the
// bank number and requests each PMI with types 0 and 1. The fixture opens the printer and clears
// the log, so a test's expected targets begin with this list request. Tests swap the list or
// single profile replies before calling, then compare result code, targets and folder contents.
const std::string kList = e2e::MediaTarget(kSerialA, "format=xml&type=media");

// A media list of printer A naming these banks, each with its allPmi text.
std::string ListOf(const std::vector<std::pair<int, std::string>>& banks) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><count>" + std::to_string(banks.size()) + "</count>";
    for (const auto& b : banks)
        xml += "<cps><bankNo>" + std::to_string(b.first) + "</bankNo><allPmi>" + b.second + "</allPmi></cps>";
    return xml + "</data>";
}

// The profile requests of a bank with these PMIs, in walking order.
void AddBankTargets(std::vector<std::string>& targets, int bank, const std::vector<int>& pmis) {
    // The type changes fastest: bank 2 with PMIs {1, 4} adds 1/0, 1/1, 4/0, 4/1, so each PMI adds
    // two targets. Comparisons with the server's log depend on this order.
    for (int pmi : pmis)
        for (int type : {0, 1}) targets.push_back(e2e::MediaTarget(kSerialA, IccQuery(bank, pmi, type)));
}

class IccWriteAll : public ::testing::Test {
protected:
    // The server is a member, so it is already running when the printer is opened here. A failed
    // assertion in SetUp keeps the test body from running with a bad handle.
    void SetUp() override {
        handle_ = ORL_Open(kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
        server_.ClearLog();
        // Named but not created, so the tests can tell whether the call itself made the folder.
        folder_ = dir_.Root() / "out";
    }
    int WriteAll() { return ORL_WriteAllIccProfilesToFile(handle_, folder_.string().c_str()); }
    // Makes one profile of the sample printer unwritable: its name names no file.
    void BreakProfile(int bank, int pmi, int type) {
        // The reply is tied to one query, so the bank's other profiles keep their sample replies
        // and two broken profiles can stand side by side.
        server_.OverrideRoute(icc::MediaPath(kSerialA), icc::ProfileReply(IccQuery(bank, pmi, type), "..", "x"));
    }

    orltest::MediaServer server_;
    icc::ScratchDir dir_;
    fs::path folder_;
    int handle_ = 0;
};

TEST_F(IccWriteAll, WalksBanksPmisAndTypesInOrder) {
    ASSERT_EQ(WriteAll(), kPrnNoError);  // missing profiles (404) are not failures

    std::vector<std::string> expected{kList};
    AddBankTargets(expected, 1, {1, 2, 3});
    AddBankTargets(expected, 2, {1, 4});
    AddBankTargets(expected, 5, {2});
    EXPECT_EQ(e2e::Targets(server_), expected);

    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"1", "2", "5"}));
    std::vector<std::string> bank1 = Names(folder_ / "1");
    const std::vector<std::string> generated = icc::TakeGenerated(bank1);
    ASSERT_EQ(generated.size(), 1u);  // p2-t1 has no server name
    EXPECT_EQ(bank1, (std::vector<std::string>{"VX240_GV_1440x1440_16p.icc", "VX240_GV_720x1080_8p.icc",
                                               "VX240_GV_720x1080_8p_RGB.icc", "VX240_GV_720x720_4p.icc"}));
    EXPECT_EQ(e2e::ReadFile(folder_ / "1" / generated[0]), icc::SampleProfile(kSerialA, 1, "p2-t1.icc"));
    EXPECT_EQ(Names(folder_ / "2"), (std::vector<std::string>{"VX240_BL_720x1080_8p.icc", "VX240_BL_720x1440_12p_W.icc",
                                                              "VX240_BL_720x1440_12p_W_RGB.icc"}));
    EXPECT_EQ(e2e::ReadFile(folder_ / "2/VX240_BL_720x1440_12p_W.icc"),
              icc::SampleProfile(kSerialA, 2, "p4-t0_VX240_BL_720x1440_12p_W.icc"));
    EXPECT_TRUE(Names(folder_ / "5").empty());  // a bank without profiles still gets its folder
}

// Each bank starts with a clean result, and bank 5, the last, has nothing worse than missing
// profiles, so the call reports success. The file counts show the losses: bank 1 keeps 4 of its 5
// files and bank 2 keeps 2 of its 3.
TEST_F(IccWriteAll, FailureInAnEarlierBankIsForgotten) {
    BreakProfile(1, 1, 0);
    BreakProfile(2, 4, 1);
    EXPECT_EQ(WriteAll(), kPrnNoError);
    EXPECT_EQ(server_.RequestLog().size(), 13u);  // the walk went on after each failure
    EXPECT_EQ(Names(folder_ / "1").size(), 4u);
    EXPECT_EQ(Names(folder_ / "2").size(), 2u);
}

TEST_F(IccWriteAll, FailureInTheLastBankIsReported) {
    // The last bank's failure stands although the next profile of that bank is only missing (404).
    server_.SetDocument(orltest::DocumentRef::Icc(kSerialA, 5, 2, 0, ".."), "x");
    EXPECT_EQ(WriteAll(), kPrnErrorFileAccess);
    EXPECT_EQ(server_.RequestLog().size(), 13u);
    EXPECT_EQ(Names(folder_ / "1").size(), 5u);  // files written before stay
    EXPECT_TRUE(Names(folder_ / "5").empty());
}

TEST_F(IccWriteAll, BankFolderFailureStopsTheWalk) {
    fs::create_directories(folder_);
    e2e::WriteFile(folder_ / "2", "a file where bank 2's folder belongs");
    EXPECT_EQ(WriteAll(), kPrnErrorFileAccess);
    std::vector<std::string> expected{kList};
    AddBankTargets(expected, 1, {1, 2, 3});
    EXPECT_EQ(e2e::Targets(server_), expected);
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Names(folder_ / "1").size(), 5u);
}

// Bank 0 is listed after bank 1 on purpose, since the result of an earlier bank would be replaced
// by the next one. The refusal comes before any request is sent, yet after the bank's folder is
// made.
TEST_F(IccWriteAll, Bank0OnAPrinterWithSerial) {
    server_.SetDocument(orltest::DocumentRef::MediaList(kSerialA), ListOf({{1, "1"}, {0, "1,2"}}));
    EXPECT_EQ(WriteAll(), kPrnErrorBadParam);  // every bank-0 profile is refused, and bank 0 is last
    std::vector<std::string> expected{kList};
    AddBankTargets(expected, 1, {1});
    EXPECT_EQ(e2e::Targets(server_), expected);
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(Names(folder_ / "0").empty());
}

TEST_F(IccWriteAll, FolderNameTooLongFailsAtTheFirstBankFolder) {
    // 300 characters exceed the 255-byte limit for one name on common Linux file systems, so the
    // folder cannot be created. The logged list request shows that this comes to light only after
    // the list was fetched.
    folder_ = dir_.Root() / std::string(300, 'n');
    EXPECT_EQ(WriteAll(), kPrnErrorFileAccess);
    EXPECT_EQ(e2e::Targets(server_), std::vector<std::string>{kList});
}

// Entries of the same bank are merged when PMIs are looked up, but the walk still goes entry by
// entry: 1 + 4 + 4 = 9 requests. The folder holds 3 files, not 6, because the second pass writes
// the same server names again.
TEST_F(IccWriteAll, BankListedTwiceIsWalkedTwice) {
    server_.SetDocument(orltest::DocumentRef::MediaList(kSerialA), ListOf({{2, "1"}, {2, "4"}}));
    EXPECT_EQ(WriteAll(), kPrnNoError);
    std::vector<std::string> expected{kList};
    AddBankTargets(expected, 2, {1, 4});  // both entries' PMIs, first entry first
    AddBankTargets(expected, 2, {1, 4});
    EXPECT_EQ(e2e::Targets(server_), expected);
    EXPECT_EQ(Names(folder_ / "2").size(), 3u);
}

TEST_F(IccWriteAll, EmptyBankListCreatesNothing) {
    server_.SetDocument(orltest::DocumentRef::MediaList(kSerialA), ListOf({}));
    // Two missing levels show that not even the parent folder is made when there is no bank to
    // walk.
    folder_ = dir_.Root() / "deep" / "out";
    EXPECT_EQ(WriteAll(), kPrnNoError);
    EXPECT_EQ(e2e::Targets(server_), std::vector<std::string>{kList});
    EXPECT_TRUE(Names(dir_.Root()).empty());
}

TEST_F(IccWriteAll, ArgumentsAndMediaList) {
    EXPECT_EQ(ORL_WriteAllIccProfilesToFile(handle_, nullptr), kPrnErrorBadParam);
    EXPECT_EQ(ORL_WriteAllIccProfilesToFile(handle_, ""), kPrnErrorBadParam);
    e2e::WriteFile(dir_ / "file", "x");
    EXPECT_EQ(ORL_WriteAllIccProfilesToFile(handle_, (dir_ / "file").c_str()), kPrnErrorFileAccess);
    EXPECT_EQ(ORL_WriteAllIccProfilesToFile(handle_ + 1, folder_.string().c_str()), kPrnErrorHandleNotFound);
    EXPECT_TRUE(server_.RequestLog().empty());

    orltest::RouteReply notFound;
    notFound.status = 404;
    server_.OverrideRoute(icc::MediaPath(kSerialA), notFound);
    EXPECT_EQ(WriteAll(), kPrnErrorMediaList);
    EXPECT_EQ(e2e::Targets(server_), std::vector<std::string>{kList});
    EXPECT_FALSE(fs::exists(folder_));
}

// A listed bank without a PMI list falls back to bank 0's list, empty here:
// its folder is made, the bank-not-found line is logged, nothing is requested.
TEST(IccWriteAllLog, BankWithoutPmiListGetsOnlyItsFolder) {
    e2e::LogDrive drive;
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", drive.Root());
    orltest::MediaServer server;
    icc::ScratchDir dir;
    const int handle = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    server.SetDocument(orltest::DocumentRef::MediaList(kSerialA),
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><count>1</count>"
                       "<cps><bankNo>3</bankNo></cps></data>");
    server.ClearLog();
    EXPECT_EQ(ORL_WriteAllIccProfilesToFile(handle, (dir / "out").c_str()), kPrnNoError);
    EXPECT_EQ(e2e::Targets(server), std::vector<std::string>{kList});
    EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{"3"});
    EXPECT_TRUE(Names(dir / "out/3").empty());
    const e2e::LogDrive::Line notFound{"MediaData::GetPMI", "error: bank not found. bank: 3"};
    const std::vector<e2e::LogDrive::Line> lines = drive.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), notFound), 1) << ::testing::PrintToString(lines);
}

TEST(IccWriteAllPackage, Bank0WithoutBankKey) {
    orltest::MediaServer server;
    icc::ScratchDir dir;
    const int handle = ORL_OpenFile(orltest::SamplePackagePath().c_str());
    ASSERT_GT(handle, 0);
    server.ClearLog();
    ASSERT_EQ(ORL_WriteAllIccProfilesToFile(handle, (dir / "pkg").c_str()), kPrnNoError);

    const std::vector<orltest::LoggedRequest> log = server.RequestLog();
    std::vector<std::string> queries;
    for (const orltest::LoggedRequest& r : log) queries.push_back(r.query);
    EXPECT_EQ(queries,
              (std::vector<std::string>{"format=xml&type=media", "pmi=1&profile_type=0&type=icc",
                                        "pmi=1&profile_type=1&type=icc", "pmi=2&profile_type=0&type=icc",
                                        "pmi=2&profile_type=1&type=icc", IccQuery(1, 1, 0), IccQuery(1, 1, 1)}));
    std::vector<std::string> bank0 = Names(dir / "pkg/0");
    EXPECT_EQ(icc::TakeGenerated(bank0).size(), 1u);  // p2-t0 has no server name
    EXPECT_EQ(bank0, std::vector<std::string>{"PKG_PO_720x1080_8p.icc"});
    EXPECT_EQ(Names(dir / "pkg/1"), (std::vector<std::string>{"PKG_BN_720x1080_8p.icc", "PKG_BN_720x1080_8p_RGB.icc"}));
}

}  // namespace

namespace {

// A write-all call holds the printer's media lock across its walk; a single
// profile takes no lock and is not held back.
TEST(IccConcurrency, WriteAllHoldsTheMediaLockSingleProfilesDoNot) {
    orltest::MediaServer server;
    icc::ScratchDir dir;
    const int handle = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    server.ClearLog();
    orltest::RouteReply slow = icc::ProfileReply(IccQuery(1, 1, 0), "slow.icc", "s");
    slow.delayMs = 400;
    server.OverrideRoute(icc::MediaPath(kSerialA), slow);

    int all = 1;
    std::thread walk([&] { all = ORL_WriteAllIccProfilesToFile(handle, (dir / "all").c_str()); });
    for (int i = 0; i < 500 && server.RequestLog().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // until the slow request is in

    EXPECT_EQ(ORL_WriteIccProfileToFile(handle, 2, 1, 0, (dir / "one").c_str()), kPrnNoError);
    EXPECT_EQ(e2e::DataXml(handle, 1, 1).rc, kPrnNoError);  // waits for the whole walk
    walk.join();
    EXPECT_EQ(all, kPrnNoError);

    const std::vector<std::string> targets = e2e::Targets(server);
    ASSERT_GE(targets.size(), 15u);
    EXPECT_EQ(targets[1], e2e::MediaTarget(kSerialA, IccQuery(1, 1, 0)));
    EXPECT_EQ(targets[2], e2e::MediaTarget(kSerialA, IccQuery(2, 1, 0)));   // during the walk
    EXPECT_EQ(targets[13], e2e::MediaTarget(kSerialA, IccQuery(5, 2, 1)));  // the walk's last
    EXPECT_EQ(targets.back(), e2e::MediaTarget(kSerialA, "bank=1&format=xml&type=media"));
    EXPECT_EQ(e2e::ReadFile(dir / "all/1/slow.icc"), "s");
}

}  // namespace
