// docs/item_ids.md, the table client developers read, lists exactly the ids
// of the library's table, each with its path, under the section of the
// document that the id reads.
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "media/tag_path_map.h"

namespace {

struct DocumentedId {
    std::string path;
    std::string section;  // the "## ..." heading above the row
};

std::map<int, DocumentedId> ReadItemIdDoc() {
    std::ifstream in(std::string(ORL_SOURCE_DIR) + "/docs/item_ids.md");
    EXPECT_TRUE(in.good()) << "docs/item_ids.md not found";
    std::map<int, DocumentedId> ids;
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.compare(0, 3, "## ") == 0) section = line;
        // A row "| <id> | `<path>` |"; the heading and rule rows hold no number.
        const std::size_t open = line.find(" | `"), close = line.rfind("` |");
        if (line.compare(0, 2, "| ") != 0 || open == std::string::npos || close == std::string::npos || close <= open)
            continue;
        const std::string number = line.substr(2, open - 2);
        if (number.empty() || number.find_first_not_of("-0123456789") != std::string::npos) continue;
        const int id = std::stoi(number);
        const std::string path = line.substr(open + 4, close - open - 4);
        EXPECT_TRUE(ids.emplace(id, DocumentedId{path, section}).second) << "id " << id << " listed twice";
    }
    return ids;
}

TEST(ItemIdDoc, ListsEveryIdOfTheTableWithItsPathInItsDocumentsSection) {
    const std::map<int, DocumentedId> documented = ReadItemIdDoc();
    for (const auto& entry : TagPathMap) {
        const auto it = documented.find(entry.first);
        ASSERT_NE(it, documented.end()) << "id " << entry.first << " is not in docs/item_ids.md";
        EXPECT_EQ(it->second.path, entry.second) << "id " << entry.first;
        const char* section = entry.first < 200 ? "Media list" : entry.first < 2000 ? "media settings" : "mechanical";
        EXPECT_NE(it->second.section.find(section), std::string::npos)
            << "id " << entry.first << " under " << it->second.section;
    }
    for (const auto& entry : documented)
        EXPECT_EQ(TagPathMap.count(entry.first), 1u) << "docs/item_ids.md lists id " << entry.first;
}

}  // namespace
