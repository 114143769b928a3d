#pragma once
// Helpers of the ICC profile tests: a scratch folder, folder listings, the
// generated-name pattern and the profile request targets.
#include <algorithm>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "ORL_MDL.h"
#include "support/mediaserver_fixture.h"
#include "support/temp_folder.h"

namespace icc {

namespace fs = boost::filesystem;

// A scratch folder; dir / "a/b" is the text of a path inside it.
class ScratchDir : public orltest::TempFolder {
public:
    ScratchDir() : TempFolder("orl-icc") {}
    std::string operator/(const std::string& rel) const { return Path(rel); }
};

// Names in a folder, sorted; empty when the folder does not exist.
inline std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    boost::system::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Four groups of four lower-case hexadecimal digits, joined by "-", and ".icc".
inline bool IsGeneratedName(const std::string& name) {
    static const std::string shape = "xxxx-xxxx-xxxx-xxxx.icc";
    if (name.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = name[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (shape[i] == 'x' ? !hex : c != shape[i]) return false;
    }
    return true;
}

// Splits names into the generated ones (returned) and the rest (left in names).
inline std::vector<std::string> TakeGenerated(std::vector<std::string>& names) {
    std::vector<std::string> generated;
    std::vector<std::string> rest;
    for (const std::string& n : names) (IsGeneratedName(n) ? generated : rest).push_back(n);
    names = rest;
    return generated;
}

inline std::string MediaPath(const std::string& serial) { return "/api/v1/printers/" + serial + "/media"; }

// The query of a profile request.
inline std::string IccQuery(int bank, int pmi, int type) {
    return "bank=" + std::to_string(bank) + "&pmi=" + std::to_string(pmi) + "&profile_type=" + std::to_string(type) +
           "&type=icc";
}

// A 200 reply naming the file (no Content-Disposition when name is null).
inline orltest::RouteReply ProfileReply(const std::string& query, const char* name, const std::string& body) {
    orltest::RouteReply reply;
    reply.method = "GET";
    reply.query = query;
    if (name) reply.headers.push_back(std::string("Content-Disposition: attachment; filename=") + name);
    reply.body = body;
    return reply;
}

// The stand-in's sample profile of a printer: bank, PMI, type and file name.
inline std::string SampleProfile(const std::string& serial, int bank, const std::string& file) {
    return orltest::ReadSampleFile("printers/" + serial + "/bank" + std::to_string(bank) + "/icc/" + file);
}

// A stand-in, an open printer and a scratch folder for profile downloads.
class IccFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
    }
    int Write(int bank, int pmi, int type, const std::string& folder) {
        return ORL_WriteIccProfileToFile(handle_, bank, pmi, type, folder.c_str());
    }
    orltest::MediaServer server_;
    icc::ScratchDir dir_;
    int handle_ = 0;
};

}  // namespace icc
