/*
 * Builds the JSON tree of a branch or a list of branches for comparison with other writers. The
 * small helpers each make one object, and the public overloads feed them either copies or moved
 * strings. Both routes go through vendor_value, so member names and order are the same for either.
 */
#include "vendor_value_tree.hpp"

#include <utility>

namespace valmora::vendor_api {

namespace {

// Members are inserted in ascending byte order of their names, the order the
// object keeps them in, so each insertion lands at the end.

json::JsonValue address_value(std::string city, std::string street_number) {
  json::JsonObject object;
  object.insert_or_assign("city", std::move(city));
  object.insert_or_assign("street_number", std::move(street_number));
  return object;
}

json::JsonValue location_value(const VendorLocation& location) {
  json::JsonObject object;
  object.insert_or_assign("lat", location.lat);
  object.insert_or_assign("lng", location.lng);
  return object;
}

// Takes the nested values ready-made, so one function serves the copying and the moving overload.
// "address" comes first and "branch_id" before "branch_name", since 'i' sorts before 'n'.
json::JsonValue vendor_value(std::string branch_id, std::string branch_name,
                             json::JsonValue address, std::string company_id,
                             json::JsonValue location) {
  json::JsonObject object;
  object.insert_or_assign("address", std::move(address));
  object.insert_or_assign("branch_id", std::move(branch_id));
  object.insert_or_assign("branch_name", std::move(branch_name));
  object.insert_or_assign("company_id", std::move(company_id));
  object.insert_or_assign("location", std::move(location));
  return object;
}

}  // namespace

json::JsonValue to_json_value(const Vendor& vendor) {
  return vendor_value(vendor.branch_id, vendor.branch_name,
                      address_value(vendor.address.city, vendor.address.street_number),
                      vendor.company_id, location_value(vendor.location));
}

// Each argument moves from a different member, so the unspecified order in which arguments are
// evaluated does not matter. The location holds only numbers and is read as it is.
json::JsonValue to_json_value(Vendor&& vendor) {
  return vendor_value(
      std::move(vendor.branch_id), std::move(vendor.branch_name),
      address_value(std::move(vendor.address.city), std::move(vendor.address.street_number)),
      std::move(vendor.company_id), location_value(vendor.location));
}

json::JsonValue to_json_value(const std::vector<Vendor>& vendors) {
  json::JsonArray array;
  array.reserve(vendors.size());
  for (const Vendor& vendor : vendors) {
    array.push_back(to_json_value(vendor));
  }
  return array;
}

json::JsonValue to_json_value(std::vector<Vendor>&& vendors) {
  json::JsonArray array;
  array.reserve(vendors.size());
  // The reference must not be const, or std::move would pick the copying overload.
  for (Vendor& vendor : vendors) {
    array.push_back(to_json_value(std::move(vendor)));
  }
  // Leaves the caller an empty list instead of records whose strings have been moved away.
  vendors.clear();
  return array;
}

}  // namespace valmora::vendor_api
