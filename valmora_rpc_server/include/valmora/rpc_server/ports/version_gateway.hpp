#pragma once

#include <concepts>
#include <string>

#include "valmora/base/result.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::rpc_server::ports {

// What "version.get" needs: the remote API's version text, or the message of
// why it could not be had; now, or after a GET (see web_client::Fetch).
using VersionFetch = web_client::Fetch<Result<std::string, std::string>>;

template <class Gateway>
concept VersionGateway = requires(const Gateway& gateway) {
  { gateway.fetch_version() } -> std::same_as<VersionFetch>;
};

}  // namespace valmora::rpc_server::ports
