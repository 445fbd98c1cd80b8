#pragma once

#include <string>

#include "valmora/web_client/web_client.hpp"

namespace valmora::test_support {

// A web client with the default settings for `base_uri`. Throws when it
// cannot be built, which fails the test that asked for it.
web_client::WebClient make_web_client(std::string base_uri);

}  // namespace valmora::test_support
