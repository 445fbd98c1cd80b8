#pragma once

#include <concepts>
#include <string>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"

namespace valmora::rpc_server::ports {

// What "vendor.get" needs: the list of branches, or the message of why it
// could not be had. The call may wait for the network.
template <class Gateway>
concept VendorGateway = requires(const Gateway& gateway) {
  { gateway.get_vendor() } -> std::same_as<Result<std::vector<vendor_api::Vendor>, std::string>>;
};

}  // namespace valmora::rpc_server::ports
