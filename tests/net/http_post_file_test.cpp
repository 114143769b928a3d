#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "http_post_file_fixture.h"
#include "http_test_util.h"
#include "net/access_token.h"
#include "net/http_receiver.h"
#include "support/scripted_tcp_server.h"
#include "support/temp_folder.h"

using namespace posttest;

TEST_F(HttpPostFile, SendsHeadFileAndTailWithTheirLength) {
    std::string content;
    for (int i = 0; i < 100; ++i) content += static_cast<char>(i * 13);
    fs::path file = MakeFile("a.bin", content);

    ScriptedTcpServer server;
    server.Add(Script().Send(kIdReply).KeepOpen());  // a keep-alive server: the reply's length ends it
    EXPECT_EQ(Post(server.Port(), file), 200);
    EXPECT_EQ(headers_.str(), "Content-Length: 8\r\n\n");
    EXPECT_EQ(body_.str(), "{\"id\":7}");

    const std::string head = FilePartHead("a.bin");
    ASSERT_EQ(head.size(), 129u);
    ASSERT_EQ(kTail.size(), 30u);
    EXPECT_EQ(server.Request(), HeaderBlock(server.Port(), 259) + head + content + kTail);
}

TEST_F(HttpPostFile, EmptyFileGivesHeadThenTail) {
    fs::path file = MakeFile("empty", "");
    ScriptedTcpServer server;
    server.Add(Script().Send(kIdReply));
    EXPECT_EQ(Post(server.Port(), file), 200);
    EXPECT_EQ(server.Request(), HeaderBlock(server.Port(), 154 + 5) + FilePartHead("empty") + kTail);
}

TEST_F(HttpPostFile, FormFieldsComeFirstInNameOrder) {
    fs::path file = MakeFile("f.bin", "xy");
    ScriptedTcpServer server;
    server.Add(Script().Send(kIdReply));
    EXPECT_EQ(Post(server.Port(), file, {{"z", "last"}, {"k", "v"}}), 200);
    const std::string fields = "--" + kBoundary +
                               "\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n"
                               "--" +
                               kBoundary + "\r\nContent-Disposition: form-data; name=\"z\"\r\n\r\nlast\r\n";
    ASSERT_EQ(fields.size(), 71u + 74u);
    const std::string bodyPart = fields + FilePartHead("f.bin") + "xy" + kTail;
    EXPECT_EQ(server.Request(), HeaderBlock(server.Port(), bodyPart.size()) + bodyPart);
}

TEST_F(HttpPostFile, BackslashesSeparateThePath) {
    fs::create_directories(dir_.Root() / "sub");
    MakeFile("sub/w.bin", "abc");
    ScriptedTcpServer server;
    server.Add(Script().Send(kIdReply));
    EXPECT_EQ(Post(server.Port(), fs::path(dir_.Root().string() + "\\sub\\w.bin")), 200);
    EXPECT_NE(server.Request().find("filename=\"w.bin\"\r\n"), std::string::npos);
}

TEST_F(HttpPostFile, ChunkedReplyFromKeepAliveServerEndsAtTheLastChunk) {
    fs::path file = MakeFile("a.bin", "data");
    ScriptedTcpServer server;
    server.Add(Script()
                   .Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"id\r\n")
                   .Pause(std::chrono::milliseconds(20))
                   .Send("4\r\n\":7}\r\n0\r\n\r\n")
                   .KeepOpen());
    EXPECT_EQ(Post(server.Port(), file), 200);
    EXPECT_EQ(body_.str(), "{\"id\":7}");
}

TEST_F(HttpPostFile, ReplyWithoutLengthEndsWhenTheServerCloses) {
    fs::path file = MakeFile("a.bin", "data");
    ScriptedTcpServer server;
    server.Add(Script().Send("HTTP/1.1 200 OK\r\n\r\n{\"id\"").Pause(std::chrono::milliseconds(20)).Send(":7}"));
    EXPECT_EQ(Post(server.Port(), file), 200);
    EXPECT_EQ(body_.str(), "{\"id\":7}");
}

TEST_F(HttpPostFile, OtherStatusWritesNothing) {
    fs::path file = MakeFile("a.bin", "data");
    ScriptedTcpServer server;
    server.Add(Script().Send("HTTP/1.1 415 Unsupported\r\nContent-Length: 1\r\n\r\nx").KeepOpen());
    EXPECT_EQ(Post(server.Port(), file), 415);
    EXPECT_EQ(headers_.str(), "");
    EXPECT_EQ(body_.str(), "");
}

TEST_F(HttpPostFile, UnreadableFileGives404WithoutConnecting) {
    ScriptedTcpServer server;
    server.Add(Script().Send(kIdReply));
    EXPECT_EQ(Post(server.Port(), dir_.Root() / "missing.bin"), 404);
    EXPECT_EQ(Post(server.Port(), dir_.Root()), 404);
    server.Stop();
    EXPECT_EQ(server.Accepted(), 0u);
}

TEST_F(HttpPostFile, NothingListeningGives503) {
    fs::path file = MakeFile("a.bin", "data");
    EXPECT_EQ(Post(ClosedLoopbackPort(), file), 503);
    EXPECT_EQ(Post(0, file), 503);
}
