// libFuzzer entry for the prices method's params decoder, fed any JSON text:
// decoded params written back in object and in array form decode to the same
// params, the query check agrees with the decoder, and every message shown to
// a client is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/utf8.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/rpc_server/application/product_prices_current_day_params.hpp"

namespace {

using valmora::json::JsonArray;
using valmora::json::JsonObject;
using valmora::json::JsonValue;
using valmora::rpc_server::application::ProductPricesCurrentDayParams;
using valmora::rpc_server::application::RpcSortOrder;

template <class T>
JsonValue optional_value(const std::optional<T>& field) {
  return field ? JsonValue(*field) : JsonValue();
}

JsonValue sort_order_value(const std::optional<RpcSortOrder>& order) {
  if (!order) return {};
  return {*order == RpcSortOrder::Asc ? "asc" : "desc"};
}

// The fields in declaration order, which is also the array form's order.
JsonArray fields_of(const ProductPricesCurrentDayParams& params) {
  JsonArray branch_ids;
  for (const std::string& id : params.branch_ids) branch_ids.emplace_back(id);
  return {JsonValue(std::move(branch_ids)),    optional_value(params.order_by),
          sort_order_value(params.sort_order), optional_value(params.only_in_my_branches),
          optional_value(params.category_id),  optional_value(params.group_by_vendor),
          optional_value(params.page),         optional_value(params.size)};
}

JsonValue object_form(const ProductPricesCurrentDayParams& params) {
  static constexpr std::string_view kNames[] = {
      "branchIds",  "orderBy",       "sortOrder", "onlyInMyBranches",
      "categoryId", "groupByVendor", "page",      "size"};
  JsonArray fields = fields_of(params);
  JsonObject object;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // An absent field is left out, as a client would.
    if (!fields[i].is_null()) object.insert_or_assign(std::string(kNames[i]), std::move(fields[i]));
  }
  return {std::move(object)};
}

void check_round_trip(const JsonValue& form, const ProductPricesCurrentDayParams& expected) {
  auto again = valmora::rpc_server::application::decode_product_prices_current_day_params(form);
  if (!again || !(*again == expected)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace application = valmora::rpc_server::application;
  auto value =
      valmora::json::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;

  auto params = application::decode_product_prices_current_day_params(*value);
  auto query = application::product_prices_query_from_params(std::optional<JsonValue>(*value));
  if (!params) {
    if (query) __builtin_trap();
    if (!valmora::utf8::is_valid(params.error())) __builtin_trap();
    // Null params count as absent.
    const std::string expected =
        value->is_null() ? std::string(application::kMissingParamsMessage)
                         : std::string(application::kInvalidParamsPrefix) + params.error();
    if (query.error() != expected) __builtin_trap();
    return 0;
  }
  if (query.has_value() == params->branch_ids.empty()) __builtin_trap();
  check_round_trip(object_form(*params), *params);
  check_round_trip(JsonValue(fields_of(*params)), *params);
  return 0;
}
