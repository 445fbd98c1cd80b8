#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"

namespace valmora::vendor_api {

// The wire records of the vendor-branch endpoint are the domain records: one
// member table (in vendor.hpp) names each member on the wire and in results.
using GetVendorAddressResponse = VendorAddress;
using GetVendorLocationResponse = VendorLocation;
using GetVendorResponse = Vendor;

// Decodes a body holding exactly one JSON array of branches, each in object
// or positional form (mixed at any level). Any fault fails the whole body;
// the error is for diagnostics only.
Result<std::vector<GetVendorResponse>, json::JsonError> decode_get_vendor_responses(
    std::string_view body);

// The decoded list as the domain's: the records are the same type, so the
// list moves over as it is.
std::vector<Vendor> to_vendors(std::vector<GetVendorResponse>&& responses);

}  // namespace valmora::vendor_api
