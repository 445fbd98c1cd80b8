#pragma once

#include <vector>

#include "valmora/json/json_value.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"

// Branches as JSON value trees, built member by member by hand: the slower
// road from the records to the result's text, kept as the oracle that the
// record writer (json::write_records) is checked against.
namespace valmora::vendor_api {

// A branch as a JSON object with the members "address", "branch_id",
// "branch_name", "company_id" and "location".
json::JsonValue to_json_value(const Vendor& vendor);
json::JsonValue to_json_value(Vendor&& vendor);

// The list as a JSON array of such objects, in list order. The rvalue form
// moves the strings into the tree.
json::JsonValue to_json_value(const std::vector<Vendor>& vendors);
json::JsonValue to_json_value(std::vector<Vendor>&& vendors);

}  // namespace valmora::vendor_api
