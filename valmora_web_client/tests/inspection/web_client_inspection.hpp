#pragma once

#include "valmora/web_client/web_client.hpp"

namespace valmora::web_client {

// What tests may learn of a built web client beyond its interface; the
// client names this type as a friend.
struct WebClientInspection {
  // Whether the HTTP client runs with its verbose connection diagnostics on.
  static bool verbose_diagnostics(const WebClient& client);
};

}  // namespace valmora::web_client
