#pragma once
// The fixture and helpers of the package-file tests: a stand-in, a temporary
// folder, the sample package and the stand-in's parse paths.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/temp_folder.h"

namespace e2e {

const std::string kParsePath = "/api/v1/server/parse";
const std::string kSampleName = "Exported media package";  // "Name" (id 5) of the sample's media list, in English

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
    orltest::TempFolder dir_{"orl-openfile"};
};

}  // namespace e2e
