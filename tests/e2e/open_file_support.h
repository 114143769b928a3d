#pragma once
// The fixture and helpers of the package-file tests: a stand-in, a temporary
// folder, the sample package and the stand-in's parse paths.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "e2e/e2e_support.h"

namespace e2e {

namespace fs = boost::filesystem;

const std::string kParsePath = "/api/v1/server/parse";
const std::string kSampleName = "Exported media package";  // "Name" (id 5) of the sample's media list, in English

// A temporary folder, removed with the object.
class TempDir {
public:
    TempDir() : root_(fs::temp_directory_path() / fs::unique_path("orl-openfile-%%%%-%%%%")) {
        fs::create_directories(root_);
    }
    ~TempDir() {
        boost::system::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }

private:
    fs::path root_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string SamplePackage() { return orltest::ReadSampleFile("packages/sample.orlpkg"); }

// The sample package with its English name replaced by another of the same length.
inline std::string RenamedPackage(const std::string& name) {
    std::string bytes = SamplePackage();
    const std::size_t at = bytes.find(kSampleName);
    if (at == std::string::npos || name.size() != kSampleName.size()) throw std::runtime_error("cannot rename");
    bytes.replace(at, name.size(), name);
    return bytes;
}

// The uploads the stand-in received.
inline std::vector<orltest::LoggedRequest> Uploads(orltest::MediaServer& server) {
    std::vector<orltest::LoggedRequest> uploads;
    for (const orltest::LoggedRequest& r : server.RequestLog())
        if (r.method == "POST" && r.path == kParsePath) uploads.push_back(r);
    return uploads;
}

// The target of the media-list request of a handle (its media path and query).
inline std::string ListTarget(orltest::MediaServer& server, int handle) {
    server.ClearLog();
    e2e::ListXml(handle);
    const std::vector<std::string> targets = e2e::Targets(server);
    return targets.empty() ? std::string() : targets.front();
}

inline std::string ParseTarget(const std::string& id, const std::string& query) {
    return kParsePath + "/" + id + "?" + query;
}

// The parse id of a media-list target ("" when it names no parse path).
inline std::string ParseIdOf(const std::string& target) {
    const std::string prefix = kParsePath + "/";
    if (target.compare(0, prefix.size(), prefix) != 0) return std::string();
    return target.substr(prefix.size(), target.find('?') - prefix.size());
}

class OpenFileTest : public ::testing::Test {
protected:
    orltest::MediaServer server_;
    TempDir dir_;
};

}  // namespace e2e
