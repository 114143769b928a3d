#include "net/access_token.h"

#include <cstdlib>

const std::string& AccessToken()
{
    static const std::string token = [] {
        const char* value = std::getenv("ORL_MDL_TOKEN");
        return std::string(value ? value : "");
    }();
    return token;
}
