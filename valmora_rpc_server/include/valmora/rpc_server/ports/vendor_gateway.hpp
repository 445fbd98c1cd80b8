#pragma once

#include <concepts>
#include <string>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::rpc_server::ports {

// What "vendor.get" needs: the list of branches, or the message of why it
// could not be had; now, or after a GET (see web_client::Fetch).
using VendorFetch = web_client::Fetch<Result<std::vector<vendor_api::Vendor>, std::string>>;

template <class Gateway>
concept VendorGateway = requires(const Gateway& gateway) {
  { gateway.fetch_vendor() } -> std::same_as<VendorFetch>;
};

}  // namespace valmora::rpc_server::ports
