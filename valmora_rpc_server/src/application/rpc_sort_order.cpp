/*
 * Reads a sort order from its two JSON forms, a plain string or an object with a single member,
 * and maps it to the product API's own type. Both forms share one name lookup. Failures leave the
 * params member unnamed, since the caller decoding that member adds it.
 */
#include "valmora/rpc_server/application/rpc_sort_order.hpp"

#include <string_view>

namespace valmora::rpc_server::application {
namespace {

using Problem = ProductPricesParamsError::Problem;

// Names match exactly, so "ASC" is an unknown sort order.
Result<RpcSortOrder, ProductPricesParamsError> sort_order_named(std::string_view name) {
  if (name == "asc") return RpcSortOrder::Asc;
  if (name == "desc") return RpcSortOrder::Desc;
  return fail(ProductPricesParamsError{.problem = Problem::UnknownSortOrder,
                                       .wanted = ParamsValueKind::SortOrder,
                                       .got = json::JsonValue(name)});
}

}  // namespace

Result<RpcSortOrder, ProductPricesParamsError> decode_rpc_sort_order(const json::JsonValue& value) {
  if (value.is_string()) return sort_order_named(value.as_string());
  if (value.is_object()) {
    // The object form names the direction by its single member, whose value
    // must be null.
    const json::JsonObject& object = value.as_object();
    // An empty object is refused here as well, which makes reading the first member below valid.
    if (object.size() != 1) {
      return fail(ProductPricesParamsError{
          .problem = Problem::NotOneMember, .wanted = ParamsValueKind::SortOrder, .got = value});
    }
    const json::JsonMember& member = *object.begin();
    auto sort_order = sort_order_named(member.name);
    // The name is judged before the value: {"up":1} reports the unknown name, while {"asc":1}
    // reports that null was wanted.
    if (!sort_order) return sort_order;
    if (!member.value.is_null()) {
      return fail(ProductPricesParamsError{
          .problem = Problem::WrongType, .wanted = ParamsValueKind::Null, .got = member.value});
    }
    return sort_order;
  }
  return fail(ProductPricesParamsError{
      .problem = Problem::WrongType, .wanted = ParamsValueKind::SortOrder, .got = value});
}

product_api::SortOrder to_sort_order(RpcSortOrder order) noexcept {
  return order == RpcSortOrder::Asc ? product_api::SortOrder::Asc : product_api::SortOrder::Desc;
}

}  // namespace valmora::rpc_server::application
