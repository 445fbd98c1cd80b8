#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "valmora/json/json_record_layout.hpp"

namespace valmora::vendor_api {

// The records of the vendor-branch list. Their members are declared once, in
// the tables at the end of this file: camel-case names on the wire (the
// remote API's body), snake-case names in results (json::write_records).
// Every member is required and none may be null.

struct VendorAddress {
  std::string city;
  std::string street_number;

  friend bool operator==(const VendorAddress&, const VendorAddress&) = default;
};

struct VendorLocation {
  double lat = 0.0;  // degrees
  double lng = 0.0;  // degrees

  friend bool operator==(const VendorLocation&, const VendorLocation&) = default;
};

// One branch (shop). Identifiers are opaque texts.
struct Vendor {
  std::string branch_id;
  std::string branch_name;
  VendorAddress address;
  std::string company_id;
  VendorLocation location;

  friend bool operator==(const Vendor&, const Vendor&) = default;
};

}  // namespace valmora::vendor_api

namespace valmora::json {

template <>
struct RecordLayout<vendor_api::VendorAddress> {
  using R = vendor_api::VendorAddress;
  static constexpr auto members = std::tuple{
      member("city", "city", &R::city), member("streetNumber", "street_number", &R::street_number)};
};

// An integer on the wire is taken as a double.
template <>
struct RecordLayout<vendor_api::VendorLocation> {
  using R = vendor_api::VendorLocation;
  static constexpr auto members =
      std::tuple{member("lat", "lat", &R::lat), member("lng", "lng", &R::lng)};
};

template <>
struct RecordLayout<vendor_api::Vendor> {
  using R = vendor_api::Vendor;
  static constexpr auto members = std::tuple{member("branchId", "branch_id", &R::branch_id),
                                             member("branchName", "branch_name", &R::branch_name),
                                             member("address", "address", &R::address),
                                             member("companyId", "company_id", &R::company_id),
                                             member("location", "location", &R::location)};
};

}  // namespace valmora::json
