/*
 * Turns a MediaSet into one byte string and back. The text is a magic line, then sections, then
 * END; each section is a header line whose last word is the length of the bytes that follow, with
 * a line break after them. ParsePackage walks the bytes with a single position and goes by the
 * lengths, so contents may hold line breaks or even a line reading END. BuildPackage writes what
 * ParsePackage reads, so a change to the format has to be made in both.
 */
#include "package_format.h"

#include "text_bytes.h"

#include <vector>

namespace mediaserver {

namespace {

const char kMagic[] = "ORLMDL-PACKAGE 1";

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    // The <= gives an empty line one empty word, so w[0] exists in ParsePackage; two spaces in a
    // row give an empty word as well.
    while (pos <= line.size()) {
        std::size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

void AddSection(std::string& out, const std::string& header, const std::string& bytes) {
    out += header + " " + std::to_string(bytes.size()) + "\n";
    out += bytes;
    out += "\n";
}

}  // namespace

bool ParsePackage(const std::string& bytes, MediaSet& set, std::string& error) {
    MediaSet result;
    std::size_t pos = 0;
    auto nextLine = [&](std::string& line) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) return false;
        line = bytes.substr(pos, end - pos);
        pos = end + 1;
        return true;
    };
    std::string line;
    if (!nextLine(line) || line != kMagic) {
        error = "not a package file (first line must be \"ORLMDL-PACKAGE 1\")";
        return false;
    }
    for (;;) {
        if (!nextLine(line)) {
            error = "package ends without END";
            return false;
        }
        if (line == "END") break;
        const std::vector<std::string> w = Words(line);
        const std::string& kind = w[0];
        // Word counts include the length: "media 3 120" has 3 and "icc 1 2 0 - 500" has 6. An
        // unknown kind gives 0 and is refused.
        std::size_t expected = kind == "list" ? 2 : kind == "media" || kind == "mecha" ? 3 : kind == "icc" ? 6 : 0;
        if (expected == 0 || w.size() != expected) {
            error = "bad section line: " + line.substr(0, 80);
            return false;
        }
        unsigned long long length = 0;
        // Comparing with the bytes left avoids adding a huge length to pos. With 10 bytes and pos
        // 6, length 3 leaves 1 for the line break at index 9, while length 4 leaves none and
        // fails.
        if (!ParseUnsigned64(w.back(), length) || length > bytes.size() - pos || bytes.size() - pos - length < 1 ||
            bytes[pos + length] != '\n') {
            error = "bad section length: " + line.substr(0, 80);
            return false;
        }
        std::string content = bytes.substr(pos, static_cast<std::size_t>(length));
        pos += static_cast<std::size_t>(length) + 1;
        int bank = 0, pmi = 0, type = 0;
        if (kind != "list" && !ParseInt(w[1], bank)) {
            error = "bad bank: " + line.substr(0, 80);
            return false;
        }
        if (kind == "list") {
            result.list = content;
        } else if (kind == "media") {
            result.media[bank] = content;
        } else if (kind == "mecha") {
            result.mecha[bank] = content;
        } else {
            if (!ParseInt(w[2], pmi) || !ParseInt(w[3], type) || w[4].empty()) {
                error = "bad icc section: " + line.substr(0, 80);
                return false;
            }
            IccProfile profile;
            profile.name = w[4] == "-" ? std::string() : w[4];
            profile.bytes = content;
            result.icc[std::make_tuple(bank, pmi, type)] = profile;
        }
    }
    if (pos != bytes.size()) {
        error = "bytes after END";
        return false;
    }
    set = std::move(result);
    return true;
}

std::string BuildPackage(const MediaSet& set) {
    std::string out = std::string(kMagic) + "\n";
    if (set.list) AddSection(out, "list", *set.list);
    for (const auto& m : set.media) AddSection(out, "media " + std::to_string(m.first), m.second);
    for (const auto& m : set.mecha) AddSection(out, "mecha " + std::to_string(m.first), m.second);
    // A name with a space would add a word to the header; "-" keeps the count at 6 when there is
    // no name.
    for (const auto& p : set.icc) {
        const std::string& name = p.second.name;
        AddSection(out,
                   "icc " + std::to_string(std::get<0>(p.first)) + " " + std::to_string(std::get<1>(p.first)) + " " +
                       std::to_string(std::get<2>(p.first)) + " " + (name.empty() ? "-" : name),
                   p.second.bytes);
    }
    out += "END\n";
    return out;
}

}  // namespace mediaserver
