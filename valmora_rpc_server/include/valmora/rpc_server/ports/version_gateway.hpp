#pragma once

#include <concepts>
#include <string>

#include "valmora/base/result.hpp"

namespace valmora::rpc_server::ports {

// What "version.get" needs: the remote API's version text, or the message of
// why it could not be had. The call may wait for the network.
template <class Gateway>
concept VersionGateway = requires(const Gateway& gateway) {
  { gateway.get_version() } -> std::same_as<Result<std::string, std::string>>;
};

}  // namespace valmora::rpc_server::ports
