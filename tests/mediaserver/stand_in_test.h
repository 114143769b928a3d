#pragma once
// The GoogleTest fixture of the stand-in's own tests: one server per test,
// started with a known token.
#include "mediaserver/plain_client.h"
#include "support/mediaserver_fixture.h"

#include <gtest/gtest.h>

namespace standin {

inline const std::string kToken = "Abcdefg";

inline orltest::MediaServerOptions TokenOptions() {
    orltest::MediaServerOptions o;
    o.token = kToken;
    return o;
}

class StandIn : public ::testing::Test {
protected:
    plain::Reply Get(const std::string& target) { return plain::Get(server_.HttpPort(), target, kToken); }
    std::string MediaPath(const std::string& serial) { return "/api/v1/printers/" + serial + "/media"; }

    orltest::MediaServer server_{TokenOptions()};
};

}  // namespace standin
