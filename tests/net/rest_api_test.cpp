#include <gtest/gtest.h>

#include "net/rest_api.h"

TEST(RestApi, BuiltPathsEndWithoutSlash) {
    EXPECT_EQ(kPrintersPath, "/api/v1/printers");
    EXPECT_EQ(kServerPath, "/api/v1/server");
    EXPECT_EQ(kServerParsePath, "/api/v1/server/parse");
}

TEST(RestApi, PathHelpersInsertTheSegmentUnchanged) {
    struct Case {
        std::string made;
        const char* expected;
    };
    const std::string odd = "a/b?c d\xC3\xA9";
    const Case cases[] = {
        {PrinterPath("S123"), "/api/v1/printers/S123"},
        {PrinterAttributesPath("S123"), "/api/v1/printers/S123/attributes"},
        {PrinterMediaPath("S123"), "/api/v1/printers/S123/media"},
        {ServerParsePath("42"), "/api/v1/server/parse/42"},
        {PrinterPath(""), "/api/v1/printers/"},
        {PrinterAttributesPath(""), "/api/v1/printers//attributes"},
        {PrinterMediaPath(odd), "/api/v1/printers/a/b?c d\xC3\xA9/media"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
}
