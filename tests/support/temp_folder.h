#pragma once
// A fresh folder under the system's temporary directory for one test: made
// by the constructor, removed with everything in it by the destructor.
#include <string>

#include <boost/filesystem.hpp>

namespace orltest {

class TempFolder {
public:
    // prefix begins the folder's name (so that a folder left behind says
    // which tests made it); a random part follows.
    explicit TempFolder(const std::string& prefix)
        : root_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path(prefix + "-%%%%-%%%%-%%%%")) {
        boost::filesystem::create_directories(root_);
    }
    ~TempFolder() {
        boost::system::error_code ec;
        boost::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const boost::filesystem::path& Root() const { return root_; }
    // The path of name (a relative path) inside the folder, as text.
    std::string Path(const std::string& name) const { return (root_ / name).string(); }

private:
    boost::filesystem::path root_;
};

}  // namespace orltest
