#include "web_client_inspection.hpp"

#include "http_session.hpp"

namespace valmora::web_client {

bool WebClientInspection::verbose_diagnostics(const WebClient& client) {
  return client.session_->verbose();
}

}  // namespace valmora::web_client
