#pragma once
#include <string>

// The library's one setting: the access token sent to the media-settings
// server in "X-KorvanSetupAgent-Token".  Read once from $ORL_MDL_TOKEN
// (unset: empty).  Never log, print or store it.
const std::string& AccessToken();
