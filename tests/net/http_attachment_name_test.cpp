#include <string>

#include <gtest/gtest.h>

#include "net/http_receiver.h"

TEST(HttpAttachmentName, FindsTheNameOnTheFirstQualifyingLine) {
    struct Case {
        std::string headers;
        int result;
        std::string name;  // "<unchanged>" when none is stored
    };
    const Case cases[] = {
        {"CONTENT-DISPOSITION: Attachment; Filename=Gloss.icc\r\n\n", 0, "Gloss.icc"},
        {"Content-Type: x\r\nContent-Disposition: attachment; filename=\"p.icc\"\r\n\n", 0, "\"p.icc\""},
        {"Content-Disposition: attachment;filename=p.icc\r\n\n", -1, "<unchanged>"},
        {"Content-Disposition: inline; filename=p.icc\r\n\n", -1, "<unchanged>"},
        {"Content-Disposition: attachment; filename=p.icc; size=3\r\n\n", 0, "p.icc; size=3"},
        {"A: 1\r\n\r\nContent-Disposition: attachment; filename=p.icc\r\n", -1, "<unchanged>"},
        {"Content-Disposition: attachment; filename=\r\n\n", 0, ""},
        {"X: attachment; filename=a\r\nContent-Disposition: x\r\n\n", -1, "<unchanged>"},
        {"attachment; filename=a Content-Disposition: attachment; filename= b.icc \t\r\n\n", 0, "b.icc"},
        {"\nContent-Disposition: attachment; filename=first\r\n"
         "Content-Disposition: attachment; filename=second\r\n\n",
         0, "first"},
        {"Content-Disposition: attachment; filename=last", 0, "last"},
        {"", -1, "<unchanged>"},
    };
    for (const Case& c : cases) {
        std::string name = "<unchanged>";
        EXPECT_EQ(HttpReceiver().GetAttachmentFileName(c.headers, name), c.result) << c.headers;
        EXPECT_EQ(name, c.name) << c.headers;
    }
}
