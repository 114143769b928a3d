/*
 * Loads printers.json and the folder tree beside it into memory, and keeps the media sets of
 * uploaded packages under number ids. MediaStore::Load reads the JSON and calls LoadMediaFolder
 * for each printer's serial; that walks the bank folders and takes bank, pmi and type from folder
 * and file names. Both build their result in a local object and move it out at the end, so a
 * failed load leaves the earlier data as it was. The find methods return pointers into the store,
 * not copies.
 */
#include "media_store.h"

#include "text_bytes.h"

#include <picojson.h>
#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

namespace mediaserver {

namespace fs = boost::filesystem;

namespace {

// An empty file gives true and an empty string: the failbit that << then sets lands on out, not on
// in.
bool ReadFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path.string(), std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    bytes = out.str();
    return !in.bad();
}

// "bank12" -> 12
bool BankOfFolder(const std::string& name, int& bank) {
    // The prefix test comes first because substr(4) throws for a name shorter than four
    // characters.
    return name.compare(0, 4, "bank") == 0 && ParseInt(name.substr(4), bank) && bank >= 0;
}

// "p1-t0.icc" -> (1, 0, ""), "p1-t0_Name.icc" -> (1, 0, "Name.icc")
bool ParseIccFileName(const std::string& name, int& pmi, int& type, std::string& attachment) {
    if (name.size() < 2 || name[0] != 'p') return false;
    std::size_t dash = name.find("-t", 1);
    if (dash == std::string::npos || !ParseInt(name.substr(1, dash - 1), pmi)) return false;
    // For "p1-t0_Name.icc" dash is 2 and rest is 5: pmi is read from index 1, type from index 4,
    // and the name starts at 6.
    std::size_t rest = name.find_first_of("_.", dash + 2);
    if (rest == std::string::npos || !ParseInt(name.substr(dash + 2, rest - dash - 2), type)) return false;
    if (name[rest] == '.') {
        attachment.clear();
        return name.substr(rest) == ".icc";
    }
    attachment = name.substr(rest + 1);
    // A package's section lines are split at spaces, so a name holding one could not be read back.
    return !attachment.empty() && attachment.find(' ') == std::string::npos;
}

bool StringMember(const picojson::object& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->second.is<std::string>()) return false;
    out = it->second.get<std::string>();
    return true;
}

}  // namespace

bool LoadMediaFolder(const std::string& dir, MediaSet& set, std::string& error) {
    MediaSet result;
    const fs::path root(dir);
    boost::system::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = "no media folder " + dir;
        return false;
    }
    std::string bytes;
    // A folder without media.xml leaves list unset, which is not the same as an empty document.
    if (fs::exists(root / "media.xml", ec)) {
        if (!ReadFile(root / "media.xml", bytes)) {
            error = "cannot read " + (root / "media.xml").string();
            return false;
        }
        result.list = bytes;
    }
    // The checks in the body reuse ec, but increment() sets it anew before !ec is tested, so a
    // bank with no icc folder does not end the walk.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        int bank = 0;
        if (!fs::is_directory(it->path(), ec) || !BankOfFolder(it->path().filename().string(), bank)) continue;
        const fs::path bankDir = it->path();
        if (fs::exists(bankDir / "media.xml", ec) && ReadFile(bankDir / "media.xml", bytes)) result.media[bank] = bytes;
        if (fs::exists(bankDir / "mecha.xml", ec) && ReadFile(bankDir / "mecha.xml", bytes)) result.mecha[bank] = bytes;
        const fs::path iccDir = bankDir / "icc";
        if (!fs::is_directory(iccDir, ec)) continue;
        for (fs::directory_iterator f(iccDir, ec), fend; !ec && f != fend; f.increment(ec)) {
            int pmi = 0, type = 0;
            IccProfile profile;
            if (!ParseIccFileName(f->path().filename().string(), pmi, type, profile.name)) continue;
            if (!ReadFile(f->path(), profile.bytes)) {
                error = "cannot read " + f->path().string();
                return false;
            }
            // "p1-t0.icc" and "p1-t0_Name.icc" in one bank share a key; the one listed later
            // stays.
            result.icc[std::make_tuple(bank, pmi, type)] = profile;
        }
    }
    if (ec) {
        error = "cannot list " + dir + ": " + ec.message();
        return false;
    }
    set = std::move(result);
    return true;
}

bool MediaStore::Load(const std::string& dir, std::string& error) {
    const fs::path root(dir);
    std::string text;
    if (!ReadFile(root / "printers.json", text)) {
        error = "cannot read " + (root / "printers.json").string();
        return false;
    }
    picojson::value doc;
    const std::string parseError = picojson::parse(doc, text);
    if (!parseError.empty() || !doc.is<picojson::object>() || !doc.get<picojson::object>().count("printers") ||
        !doc.get<picojson::object>().at("printers").is<picojson::array>()) {
        error = "printers.json must be an object with a \"printers\" array";
        return false;
    }
    std::vector<Printer> printers;
    for (const auto& entry : doc.get<picojson::object>().at("printers").get<picojson::array>()) {
        if (!entry.is<picojson::object>()) {
            error = "printers.json: every printer must be an object";
            return false;
        }
        const picojson::object& o = entry.get<picojson::object>();
        Printer p;
        if (!StringMember(o, "queueName", p.queueName) || !StringMember(o, "IP", p.ip) ||
            !StringMember(o, "serial", p.serial) || !StringMember(o, "modelName", p.modelName) ||
            !StringMember(o, "firm", p.firm)) {
            error = "printers.json: a printer lacks one of queueName, IP, serial, modelName, firm";
            return false;
        }
        // The serial becomes a folder name below printers/, so one that is empty or would lead to
        // another folder is refused.
        if (p.serial.empty() || p.serial.find('/') != std::string::npos || p.serial == "." || p.serial == "..") {
            error = "printers.json: serial \"" + p.serial + "\" cannot name a folder";
            return false;
        }
        auto attributes = o.find("attributes");
        if (attributes != o.end() && attributes->second.is<double>()) {
            double word = attributes->second.get<double>();
            // JSON numbers arrive as double, and converting one outside the range of unsigned int
            // is undefined. 16 and 16.9 both give 16; -1 and 4294967296 give 0.
            p.attributes = word >= 0 && word <= 4294967295.0 ? static_cast<unsigned int>(word) : 0;
        }
        if (!LoadMediaFolder((root / "printers" / p.serial).string(), p.media, error)) return false;
        printers.push_back(std::move(p));
    }
    printers_ = std::move(printers);
    return true;
}

Printer* MediaStore::FindPrinter(const std::string& serial) {
    for (auto& p : printers_) {
        if (p.serial == serial) return &p;
    }
    return nullptr;
}

MediaSet* MediaStore::FindParsed(const std::string& id) {
    unsigned long long n = 0;
    if (!ParseUnsigned64(id, n)) return nullptr;
    auto it = parsed_.find(n);
    return it == parsed_.end() ? nullptr : &it->second;
}

unsigned long long MediaStore::AddParsed(MediaSet set) {
    // Ids count up from 1 and are not reused; adding to the map leaves pointers from FindParsed
    // valid.
    unsigned long long id = nextParseId_++;
    parsed_[id] = std::move(set);
    return id;
}

}  // namespace mediaserver
