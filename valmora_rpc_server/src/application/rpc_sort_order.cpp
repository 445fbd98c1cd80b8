#include "valmora/rpc_server/application/rpc_sort_order.hpp"

#include <string_view>

#include "valmora/rpc_server/application/json_value_description.hpp"

namespace valmora::rpc_server::application {
namespace {

Result<RpcSortOrder, std::string> sort_order_named(std::string_view name) {
  if (name == "asc") return RpcSortOrder::Asc;
  if (name == "desc") return RpcSortOrder::Desc;
  // The name is shown as sent: it sits between backticks, not quotes.
  return fail("unknown variant `" + std::string(name) + "`, expected `asc` or `desc`");
}

}  // namespace

Result<RpcSortOrder, std::string> decode_rpc_sort_order(const json::JsonValue& value) {
  if (value.is_string()) return sort_order_named(value.as_string());
  if (value.is_object()) {
    // The object form names the direction by its single member, whose value
    // must be null.
    const json::JsonObject& object = value.as_object();
    if (object.size() != 1) {
      return fail(std::string("invalid value: map, expected map with a single key"));
    }
    const json::JsonMember& member = *object.begin();
    auto sort_order = sort_order_named(member.name);
    if (!sort_order) return sort_order;
    if (!member.value.is_null()) {
      return fail("invalid type: " + describe_json_value(member.value) + ", expected unit");
    }
    return sort_order;
  }
  return fail("invalid type: " + describe_json_value(value) + ", expected string or map");
}

product_api::SortOrder to_sort_order(RpcSortOrder order) noexcept {
  return order == RpcSortOrder::Asc ? product_api::SortOrder::Asc : product_api::SortOrder::Desc;
}

}  // namespace valmora::rpc_server::application
