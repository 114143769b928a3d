#pragma once
// Helpers shared by the media tests: documents from text, and a log folder
// that turns the process's logger on and lets a test read what was logged.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <boost/filesystem.hpp>

#include "media/xml_data.h"
#include "support/environment.h"
#include "support/system_drive.h"
#include "util/logger.h"

namespace media_test {

inline std::unique_ptr<XmlData> LoadXml(const std::string& text) {
    std::unique_ptr<XmlData> doc(new XmlData);
    std::istringstream in(text);
    doc->Load(in);
    return doc;
}

// Points the system drive at a fresh temporary folder holding the log folder
// and starts the logger.  Every test case runs in its own process, so the
// once-per-process logger decision is fresh for each.
class LogCapture {
public:
    LogCapture() : folder_(drive_.Root() / "Korvan" / "vorn-api-log") {
        boost::filesystem::create_directories(folder_);
        orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", drive_.Root().string());
        logger::InitLogger();
    }
    bool Active() const { return logger::GetLogger() != nullptr; }

    // Everything logged so far, all files of the folder together.
    std::string Text() const {
        std::string text;
        for (boost::filesystem::directory_iterator it(folder_), end; it != end; ++it) {
            std::ifstream in(it->path().string(), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            text += content.str();
        }
        return text;
    }

    // How often needle occurs in the log.
    int Count(const std::string& needle) const {
        const std::string text = Text();
        int count = 0;
        for (std::string::size_type pos = text.find(needle); pos != std::string::npos;
             pos = text.find(needle, pos + needle.size()))
            ++count;
        return count;
    }

private:
    const orltest::TestDrive drive_;
    const boost::filesystem::path folder_;
};

}  // namespace media_test
