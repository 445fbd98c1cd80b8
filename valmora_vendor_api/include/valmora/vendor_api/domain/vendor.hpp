#pragma once

#include <string>
#include <vector>

#include "valmora/json/json_value.hpp"

namespace valmora::vendor_api {

// The records of the vendor-branch list as results carry them (snake-case
// member names). They are only ever written, never read back.

struct VendorAddress {
  std::string city;           // "city"
  std::string street_number;  // "street_number"

  friend bool operator==(const VendorAddress&, const VendorAddress&) = default;
};

struct VendorLocation {
  double lat = 0.0;  // "lat", degrees
  double lng = 0.0;  // "lng", degrees

  friend bool operator==(const VendorLocation&, const VendorLocation&) = default;
};

// One branch (shop). Identifiers are opaque texts.
struct Vendor {
  std::string branch_id;    // "branch_id"
  std::string branch_name;  // "branch_name"
  VendorAddress address;    // "address"
  std::string company_id;   // "company_id"
  VendorLocation location;  // "location"

  friend bool operator==(const Vendor&, const Vendor&) = default;
};

// A branch as a JSON object with the members "address", "branch_id",
// "branch_name", "company_id" and "location".
json::JsonValue to_json_value(const Vendor& vendor);
json::JsonValue to_json_value(Vendor&& vendor);

// The list as a JSON array of such objects, in list order. The rvalue form
// moves the strings into the tree.
json::JsonValue to_json_value(const std::vector<Vendor>& vendors);
json::JsonValue to_json_value(std::vector<Vendor>&& vendors);

}  // namespace valmora::vendor_api
