#include "valmora/rpc_server/application/product_prices_current_day_params.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "valmora/rpc_server/application/json_value_description.hpp"

namespace valmora::rpc_server::application {
namespace {

using Params = ProductPricesCurrentDayParams;

// The member names, in field order; the index of a name is also its position
// in the array form.
constexpr std::array<std::string_view, 8> kFieldNames = {
    "branchIds",  "orderBy",       "sortOrder", "onlyInMyBranches",
    "categoryId", "groupByVendor", "page",      "size"};
constexpr std::size_t kBranchIdsField = 0;

std::string invalid_type(const json::JsonValue& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

Result<std::vector<std::string>, std::string> decode_branch_ids(const json::JsonValue& value) {
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  const json::JsonArray& elements = value.as_array();
  std::vector<std::string> branch_ids;
  branch_ids.reserve(elements.size());
  for (const json::JsonValue& element : elements) {
    if (!element.is_string()) return fail(invalid_type(element, "a string"));
    branch_ids.push_back(element.as_string());
  }
  return branch_ids;
}

Result<std::string, std::string> decode_string(const json::JsonValue& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return value.as_string();
}

Result<bool, std::string> decode_bool(const json::JsonValue& value) {
  if (!value.is_bool()) return fail(invalid_type(value, "a boolean"));
  return value.as_bool();
}

// Only integers held exactly qualify: a negative one is the wrong value, a
// double (even 5.0) the wrong type.
Result<std::uint64_t, std::string> decode_u64(const json::JsonValue& value) {
  if (value.is_unsigned()) return value.as_unsigned();
  if (value.is_signed()) {
    return fail("invalid value: " + describe_json_value(value) + ", expected u64");
  }
  return fail(invalid_type(value, "u64"));
}

// Stores a decoded optional value; `decoded` fails with the field's message.
template <class T>
Result<void, std::string> store(std::optional<T>& field, Result<T, std::string> decoded) {
  VALMORA_TRY_ASSIGN(field, std::move(decoded));
  return {};
}

// Decodes the value of the field at `index` into `params`. Null leaves an
// optional field absent; for "branchIds" it is a type error like any other.
Result<void, std::string> decode_field(std::size_t index, const json::JsonValue& value,
                                       Params& params) {
  if (index == kBranchIdsField) {
    VALMORA_TRY_ASSIGN(params.branch_ids, decode_branch_ids(value));
    return {};
  }
  if (value.is_null()) return {};
  switch (index) {
    case 1:
      return store(params.order_by, decode_string(value));
    case 2:
      return store(params.sort_order, decode_rpc_sort_order(value));
    case 3:
      return store(params.only_in_my_branches, decode_bool(value));
    case 4:
      return store(params.category_id, decode_u64(value));
    case 5:
      return store(params.group_by_vendor, decode_bool(value));
    case 6:
      return store(params.page, decode_u64(value));
    default:
      return store(params.size, decode_u64(value));
  }
}

std::size_t field_index(std::string_view name) {
  for (std::size_t index = 0; index < kFieldNames.size(); ++index) {
    if (kFieldNames[index] == name) return index;
  }
  return kFieldNames.size();
}

// Members are visited in their held (byte) order, so of two broken members
// the one whose name sorts first is reported; a broken member is reported
// before a missing "branchIds".
Result<Params, std::string> decode_named(const json::JsonObject& object) {
  Params params;
  bool branch_ids_seen = false;
  for (const json::JsonMember& member : object) {
    const std::size_t index = field_index(member.name);
    if (index == kFieldNames.size()) continue;  // not ours: skipped unexamined
    VALMORA_TRY(decode_field(index, member.value, params));
    branch_ids_seen = branch_ids_seen || index == kBranchIdsField;
  }
  if (!branch_ids_seen) return fail(std::string("missing field `branchIds`"));
  return params;
}

// The elements present are decoded before the length is judged, so a broken
// element is reported before a short or long array.
Result<Params, std::string> decode_positional(const json::JsonArray& elements) {
  Params params;
  const std::size_t decodable =
      elements.size() < kFieldNames.size() ? elements.size() : kFieldNames.size();
  for (std::size_t index = 0; index < decodable; ++index) {
    VALMORA_TRY(decode_field(index, elements[index], params));
  }
  if (elements.size() < kFieldNames.size()) {
    return fail("invalid length " + std::to_string(elements.size()) +
                ", expected struct ProductPricesCurrentDayParams with 8 elements");
  }
  if (elements.size() > kFieldNames.size()) {
    return fail("invalid length " + std::to_string(elements.size()) +
                ", expected fewer elements in array");
  }
  return params;
}

}  // namespace

Result<ProductPricesCurrentDayParams, std::string> decode_product_prices_current_day_params(
    const json::JsonValue& params) {
  if (params.is_object()) return decode_named(params.as_object());
  if (params.is_array()) return decode_positional(params.as_array());
  return fail(invalid_type(params, "struct ProductPricesCurrentDayParams"));
}

product_api::ProductPricesCurrentDayQuery to_query(ProductPricesCurrentDayParams&& params) {
  auto builder =
      product_api::ProductPricesCurrentDayQuery::builder().branch_ids(std::move(params.branch_ids));
  if (params.order_by) builder = std::move(builder).order_by(std::move(*params.order_by));
  if (params.sort_order) builder = std::move(builder).sort_order(to_sort_order(*params.sort_order));
  if (params.only_in_my_branches) {
    builder = std::move(builder).only_in_my_branches(*params.only_in_my_branches);
  }
  if (params.category_id) builder = std::move(builder).category_id(*params.category_id);
  if (params.group_by_vendor) builder = std::move(builder).group_by_vendor(*params.group_by_vendor);
  if (params.page) builder = std::move(builder).page(*params.page);
  if (params.size) builder = std::move(builder).size(*params.size);
  return std::move(builder).build();
}

Result<product_api::ProductPricesCurrentDayQuery, std::string> product_prices_query_from_params(
    const std::optional<json::JsonValue>& params) {
  if (!params || params->is_null()) return fail(std::string(kMissingParamsMessage));
  auto decoded = decode_product_prices_current_day_params(*params);
  if (!decoded) return fail(std::string(kInvalidParamsPrefix) + std::move(decoded).error());
  if (decoded->branch_ids.empty()) return fail(std::string(kEmptyBranchIdsMessage));
  return to_query(std::move(decoded).value());
}

}  // namespace valmora::rpc_server::application
