#pragma once
// The fixture and expected texts of the upload tests.
#include <map>
#include <sstream>
#include <string>

#include <boost/filesystem.hpp>

#include "net/access_token.h"
#include "net/http_receiver.h"
#include "support/scripted_tcp_server.h"
#include "support/temp_folder.h"

namespace posttest {

using orltest::Script;
using orltest::ScriptedTcpServer;
using Fields = std::map<std::string, std::string>;
namespace fs = boost::filesystem;

const std::string kBoundary = "----------0123456789";
const std::string kIdReply = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n{\"id\":7}";

class HttpPostFile : public ::testing::Test {
protected:
    fs::path MakeFile(const std::string& name, const std::string& content) {
        fs::path path = dir_.Root() / name;
        std::ofstream(path.string(), std::ios::binary) << content;
        return path;
    }

    int Post(int port, const fs::path& file, const Fields& fields = Fields()) {
        headers_.str("");
        body_.str("");
        return HttpReceiver().PostFile("127.0.0.1", port, file, fields, headers_, body_);
    }

    orltest::TempFolder dir_{"orl-post"};
    std::ostringstream headers_, body_;
};

inline std::string HeaderBlock(unsigned short port, std::size_t length) {
    return "POST /api/v1/server/parse HTTP/1.1\r\n"
           "Host: 127.0.0.1:" +
           std::to_string(port) +
           "\r\n"
           "Accept: */*\r\n"
           "Connection: Keep-alive\r\n"
           "Keep-alive: 60\r\n"
           "User-Agent: TVC/1.0\r\n"
           "X-KorvanSetupAgent-Token: " +
           AccessToken() +
           "\r\n"
           "Content-Type: multipart/form-data; boundary=" +
           kBoundary +
           "\r\n"
           "Content-Length: " +
           std::to_string(length) +
           "\r\n"
           "\r\n";
}

inline std::string FilePartHead(const std::string& name) {
    return "--" + kBoundary +
           "\r\n"
           "Content-Disposition: form-data; name=\"file\"; filename=\"" +
           name +
           "\"\r\n"
           "Content-Type: application/octet-stream\r\n"
           "\r\n";
}

const std::string kTail = "\r\n--" + kBoundary + "--\r\n\r\n";

}  // namespace posttest
