// ICC profile download into folders: one profile by bank, PMI and profile
// type, or every profile of every bank of the media list, one subfolder per
// bank.  Paths are made from the client's text by the platform layer; files
// are opened through platform::FileOpenText.
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/locks.hpp>

#include "media/media_data.h"
#include "net/http_receiver.h"
#include "net/rest_api.h"
#include "platform/file_path.h"
#include "platform/platform.h"
#include "printer/path_status.h"
#include "printer/pseudo_printer.h"
#include "util/text_convert.h"

namespace fs = boost::filesystem;

namespace {

// The profile types requested for every bank and PMI by the write-all call.
const int kIccProfileTypes[] = {0, 1};

// The client's folder text as a path.  "\" is read as a separator, as on
// Windows, so that the status check, the folder creation and the open of the
// file all see the same folders.
fs::path FolderPath(const std::wstring& folder) { return platform::PathFromUtf8(util::WideToUtf8(folder)); }

// True when the folder exists as something other than a directory (links
// followed).  A missing path is fine, and so is a name the file system cannot
// take (its creation fails later); any other refusal of the status query
// throws.
bool ExistsAsNonDirectory(const fs::path& folder) {
    fs::file_status st;
    boost::system::error_code error;
    switch (printer::CheckPathStatus(folder, st, error)) {
        case printer::PathState::kMissing:
            return false;
        case printer::PathState::kRefused:
            throw fs::filesystem_error("status", folder, error);
        case printer::PathState::kExists:
            break;
    }
    return !fs::is_directory(st);
}

// The last path component of a server-given name: everything up to the last
// "/" or "\" and a leading drive prefix (a letter and a colon) are dropped, so
// the file always lands directly in the client's folder.
std::string LastComponent(const std::string& name) {
    const std::string::size_type slash = name.find_last_of("/\\");
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.size() >= 2 && last[1] == ':' &&
        ((last[0] >= 'A' && last[0] <= 'Z') || (last[0] >= 'a' && last[0] <= 'z')))
        last.erase(0, 2);
    return last;
}

// True when name can be a file name on every system the library serves: no
// character that Windows refuses in a name (quotation marks among them) and
// no control character.  A server-given name that fails this is refused, as
// the file open would be there.
bool IsPortableFileName(const std::string& name) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (std::strchr("<>:\"|?*", c) != nullptr) return false;
    }
    return true;
}

// "xxxx-xxxx-xxxx-xxxx.icc" with 16 random lower-case hexadecimal digits from
// the operating system's random source.
std::string GeneratedName() {
    static const char kHex[] = "0123456789abcdef";
    unsigned char bytes[8];
    platform::RandomBytes(bytes, sizeof bytes);
    std::string name;
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && i % 4 == 0) name += '-';
        const unsigned char b = bytes[i / 2];
        name += kHex[i % 2 == 0 ? b >> 4 : b & 0x0F];
    }
    return name + ".icc";
}

// Downloads one profile into folder (checks, request, name, folder, file).
int WriteProfile(const PseudoPrinter& printer, int bank, int pmi, int iccProfileTypeId, const fs::path& folder) {
    if (folder.empty()) return kPrnErrorBadParam;
    if (ExistsAsNonDirectory(folder)) return kPrnErrorFileAccess;

    const PrinterInfo& info = printer.Info();
    std::map<std::string, std::string> query;
    if (bank >= 1 && bank <= kMaxIccBank) {
        query[kBankParam] = std::to_string(bank);
    } else if (!(bank == 0 && info.serial.empty())) {
        return kPrnErrorBadParam;
    }
    if (pmi < 0) return kPrnErrorBadParam;
    query[kPmiParam] = std::to_string(pmi);
    query[kProfileTypeParam] = std::to_string(iccProfileTypeId);
    query[kTypeParam] = kIcc;

    std::ostringstream headers;
    std::ostringstream body;
    HttpReceiver http;
    if (http.Get(info.serverAddress, info.serverPort, printer.GetMediaPath(), query, headers, body) != 200)
        return kPrnErrorRequestFailed;

    std::string name;
    if (http.GetAttachmentFileName(headers.str(), name) == 0)
        name = LastComponent(name);
    else
        name = GeneratedName();

    const int created = CreateDirectories(folder);
    if (created != kPrnNoError) return created;

    if (name.empty() || name == "." || name == ".." || !IsPortableFileName(name)) return kPrnErrorFileAccess;
    const fs::path file = folder / platform::PathFromFileName(name);
    std::ofstream out(platform::FileOpenText(file).c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return kPrnErrorFileAccess;
    const std::string bytes = body.str();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return kPrnNoError;
}

}  // namespace

int CreateDirectories(const fs::path& dir) {
    try {
        fs::create_directories(dir);
        return kPrnNoError;
    } catch (const fs::filesystem_error&) {
        return kPrnErrorFileAccess;
    } catch (...) {
        return kPrnErrorUnexpected;
    }
}

int PseudoPrinter::WriteIccProfileToFile(int bank, int pmi, int iccProfileTypeId, const std::wstring& folder) {
    if (folder.empty()) return kPrnErrorBadParam;
    return WriteProfile(*this, bank, pmi, iccProfileTypeId, FolderPath(folder));
}

int PseudoPrinter::WriteIccProfileToFile(int bank, int pmi, int iccProfileTypeId, const std::string& folder) {
    return WriteIccProfileToFile(bank, pmi, iccProfileTypeId, util::Utf8ToWide(folder.c_str()));
}

int PseudoPrinter::WriteAllIccProfilesToFile(const std::wstring& folderText) {
    if (folderText.empty()) return kPrnErrorBadParam;
    const fs::path folder = FolderPath(folderText);
    if (ExistsAsNonDirectory(folder)) return kPrnErrorFileAccess;

    boost::mutex::scoped_lock lock(mediaMutex_);
    const int fetched = FetchMediaList();
    if (fetched != kPrnNoError) return fetched;

    // Nothing below changes the bank index while the mutex is held; the copies
    // only keep the walk independent of references into media_.
    const std::vector<int> banks = media_->banks_;
    int result = kPrnNoError;
    for (const int bank : banks) {
        const fs::path bankFolder = folder / std::to_string(bank);
        result = CreateDirectories(bankFolder);
        if (result != kPrnNoError) return result;
        const std::vector<int> pmis = media_->GetPMI(bank);
        for (const int pmi : pmis) {
            for (const int type : kIccProfileTypes) {
                const int written = WriteProfile(*this, bank, pmi, type, bankFolder);
                if (written != kPrnNoError && written != kPrnErrorRequestFailed) result = written;
            }
        }
    }
    return result;
}
