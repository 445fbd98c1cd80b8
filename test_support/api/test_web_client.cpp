/*
 * Sets the base URI alone, leaves the other settings at their defaults, and turns a failed build
 * into an exception that carries the error's text.
 */
#include "api/test_web_client.hpp"

#include <stdexcept>
#include <utility>

#include "valmora/web_client/web_client_config.hpp"

namespace valmora::test_support {

web_client::WebClient make_web_client(std::string base_uri) {
  web_client::WebClientConfig config;
  config.base_uri = std::move(base_uri);
  Result<web_client::WebClient, web_client::WebClientError> built =
      web_client::WebClientConfig::build(std::move(config));
  if (!built) throw std::runtime_error(built.error().message());
  return std::move(built).value();
}

}  // namespace valmora::test_support
