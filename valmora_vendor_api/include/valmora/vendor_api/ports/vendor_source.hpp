#pragma once

#include <concepts>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"
#include "valmora/vendor_api/domain/vendor_error.hpp"

namespace valmora::vendor_api {

// Where the vendor-branch list comes from: a read-only operation without
// arguments that gives the whole list (possibly empty) or the reason why
// not. The call may wait for the network.
template <class Source>
concept VendorSource = requires(const Source& source) {
  { source.get_vendor() } -> std::same_as<Result<std::vector<Vendor>, VendorError>>;
};

}  // namespace valmora::vendor_api
