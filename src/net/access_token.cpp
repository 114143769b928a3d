#include "net/access_token.h"

#include <cstdlib>

const std::string& AccessToken() {
    // Never destroyed: a receiver still running while the process exits
    // may send a request after the static objects are gone.
    static const std::string* const token = [] {
        const char* value = std::getenv("ORL_MDL_TOKEN");
        return new std::string(value ? value : "");
    }();
    return *token;
}
