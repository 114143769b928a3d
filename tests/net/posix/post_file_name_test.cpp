// Quotes and line ends cannot be part of a Windows file name: only POSIX can make such files.
#include <string>

#include <gtest/gtest.h>

#include "net/http_post_file_fixture.h"

using namespace posttest;

// In the part's header a quote or line end would end the name or the header
// line.
TEST_F(HttpPostFile, FileNameCannotBreakThePartHeader) {
    struct Case {
        const char* file;
        const char* sent;
    };
    const Case cases[] = {
        {"q\"uote.bin", "q%22uote.bin"},
        {"two\r\nX-Injected: yes", "two%0D%0AX-Injected: yes"},
        {"lf\nonly\"", "lf%0Aonly%22"},
        {"plain-name_1.orlpkg", "plain-name_1.orlpkg"},
    };
    for (const Case& c : cases) {
        fs::path file = MakeFile(c.file, "xy");
        ScriptedTcpServer server;
        server.Add(Script().Send(kIdReply));
        EXPECT_EQ(Post(server.Port(), file), 200) << c.sent;
        const std::string part = FilePartHead(c.sent) + "xy" + kTail;
        EXPECT_EQ(server.Request(), HeaderBlock(server.Port(), part.size()) + part) << c.sent;
    }
}
