#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"

namespace valmora::vendor_api {

// The wire records of the vendor-branch endpoint (camel-case member names).
// They are only ever read. Every field is required and none may be null.

struct GetVendorAddressResponse {
  std::string city;           // "city"
  std::string street_number;  // "streetNumber"

  friend bool operator==(const GetVendorAddressResponse&,
                         const GetVendorAddressResponse&) = default;
};

struct GetVendorLocationResponse {
  double lat = 0.0;  // "lat"; an integer is taken as a double
  double lng = 0.0;  // "lng"

  friend bool operator==(const GetVendorLocationResponse&,
                         const GetVendorLocationResponse&) = default;
};

struct GetVendorResponse {
  std::string branch_id;               // "branchId"
  std::string branch_name;             // "branchName"
  GetVendorAddressResponse address;    // "address"
  std::string company_id;              // "companyId"
  GetVendorLocationResponse location;  // "location"

  friend bool operator==(const GetVendorResponse&, const GetVendorResponse&) = default;
};

// Decodes a body holding exactly one JSON array of branches, each in object
// or positional form (mixed at any level). Any fault fails the whole body;
// the error is for diagnostics only.
Result<std::vector<GetVendorResponse>, json::JsonError> decode_get_vendor_responses(
    std::string_view body);

// Wire to domain: the values move over unchanged, texts without copying.
VendorAddress to_vendor_address(GetVendorAddressResponse&& response) noexcept;
VendorLocation to_vendor_location(GetVendorLocationResponse&& response) noexcept;
Vendor to_vendor(GetVendorResponse&& response) noexcept;
std::vector<Vendor> to_vendors(std::vector<GetVendorResponse>&& responses);

}  // namespace valmora::vendor_api
