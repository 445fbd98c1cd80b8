#include "valmora/rpc_server/application/product_prices_current_day_params.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace valmora::rpc_server::application {
namespace {

using Params = ProductPricesCurrentDayParams;
using Query = product_api::ProductPricesCurrentDayQuery;
using Problem = ProductPricesParamsError::Problem;

// The failure of a value of the wrong type; the caller names the member.
Failure<ProductPricesParamsError> invalid_type(const json::JsonValue& value,
                                               ParamsValueKind wanted) {
  return fail(
      ProductPricesParamsError{.problem = Problem::WrongType, .wanted = wanted, .got = value});
}

Result<std::vector<std::string>, ProductPricesParamsError> decode_branch_ids(
    const json::JsonValue& value) {
  if (!value.is_array()) return invalid_type(value, ParamsValueKind::BranchIdList);
  const json::JsonArray& elements = value.as_array();
  std::vector<std::string> branch_ids;
  branch_ids.reserve(elements.size());
  for (const json::JsonValue& element : elements) {
    if (!element.is_string()) {
      return fail(ProductPricesParamsError{.problem = Problem::WrongType,
                                           .wanted = ParamsValueKind::Text,
                                           .got = element,
                                           .element = branch_ids.size()});
    }
    branch_ids.push_back(element.as_string());
  }
  return branch_ids;
}

Result<std::string, ProductPricesParamsError> decode_string(const json::JsonValue& value) {
  if (!value.is_string()) return invalid_type(value, ParamsValueKind::Text);
  return value.as_string();
}

Result<bool, ProductPricesParamsError> decode_bool(const json::JsonValue& value) {
  if (!value.is_bool()) return invalid_type(value, ParamsValueKind::Boolean);
  return value.as_bool();
}

// Only integers held exactly qualify: a negative one is the wrong value, a
// double (even 5.0) the wrong type.
Result<std::uint64_t, ProductPricesParamsError> decode_u64(const json::JsonValue& value) {
  if (value.is_unsigned()) return value.as_unsigned();
  if (value.is_signed()) {
    return fail(ProductPricesParamsError{
        .problem = Problem::Negative, .wanted = ParamsValueKind::WholeNumber, .got = value});
  }
  return invalid_type(value, ParamsValueKind::WholeNumber);
}

// Whether a params field may be absent (null or missing).
template <class T>
inline constexpr bool kIsAbsentable = false;
template <class T>
inline constexpr bool kIsAbsentable<std::optional<T>> = true;

// What the decoder of a field gives: the value inside an optional field.
template <class Field>
struct DecodedOf {
  using type = Field;
};
template <class T>
struct DecodedOf<std::optional<T>> {
  using type = T;
};

// One member of the params: its name on the wire, the field it fills, the
// decoder of its value and the query field it maps onto. An optional field
// may be null or missing and then stays absent; any other field is required
// and null is a type error like any other.
template <class Field, class QueryField>
struct ParamsMember {
  static constexpr bool kRequired = !kIsAbsentable<Field>;

  std::string_view wire_name;
  Field Params::*field;
  Result<typename DecodedOf<Field>::type, ProductPricesParamsError> (*decode)(
      const json::JsonValue&);
  QueryField Query::*query_field;
};
template <class Field, class QueryField>
ParamsMember(
    std::string_view, Field Params::*,
    Result<typename DecodedOf<Field>::type, ProductPricesParamsError> (*)(const json::JsonValue&),
    QueryField Query::*) -> ParamsMember<Field, QueryField>;

// The one description of the params. The table order is the order of the
// positional (array) form.
constexpr auto kParamsMembers = std::tuple{
    ParamsMember{"branchIds", &Params::branch_ids, &decode_branch_ids, &Query::branch_ids},
    ParamsMember{"orderBy", &Params::order_by, &decode_string, &Query::order_by},
    ParamsMember{"sortOrder", &Params::sort_order, &decode_rpc_sort_order, &Query::sort_order},
    ParamsMember{"onlyInMyBranches", &Params::only_in_my_branches, &decode_bool,
                 &Query::only_in_my_branches},
    ParamsMember{"categoryId", &Params::category_id, &decode_u64, &Query::category_id},
    ParamsMember{"groupByVendor", &Params::group_by_vendor, &decode_bool, &Query::group_by_vendor},
    ParamsMember{"page", &Params::page, &decode_u64, &Query::page},
    ParamsMember{"size", &Params::size, &decode_u64, &Query::size}};

constexpr std::size_t kParamsMemberCount = std::tuple_size_v<decltype(kParamsMembers)>;
static_assert(kParamsMemberCount == kProductPricesParamsCount);

// Decodes the value of member I into `params`; a failure names the member.
template <std::size_t I>
Result<void, ProductPricesParamsError> decode_member(const json::JsonValue& value, Params& params) {
  constexpr const auto& member = std::get<I>(kParamsMembers);
  if constexpr (!member.kRequired) {
    if (value.is_null()) return {};
  }
  auto decoded = member.decode(value);
  if (!decoded) {
    ProductPricesParamsError error = std::move(decoded).error();
    error.member = member.wire_name;
    return fail(std::move(error));
  }
  params.*member.field = std::move(decoded).value();
  return {};
}

// One member's name and its decoder into the params, by its place in the
// table.
struct MemberDecoder {
  std::string_view name;
  bool required;
  Result<void, ProductPricesParamsError> (*decode)(const json::JsonValue& value, Params& params);
};

constexpr std::array<MemberDecoder, kParamsMemberCount> kMemberDecoders =
    []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<MemberDecoder, kParamsMemberCount>{
      {MemberDecoder{std::get<I>(kParamsMembers).wire_name, std::get<I>(kParamsMembers).kRequired,
                     &decode_member<I>}...}};
}
(std::make_index_sequence<kParamsMemberCount>{});

const MemberDecoder* find_member_decoder(std::string_view name) {
  for (const MemberDecoder& decoder : kMemberDecoders) {
    if (decoder.name == name) return &decoder;
  }
  return nullptr;
}

// Members are visited in their held (byte) order, so of two broken members
// the one whose name sorts first is reported; a broken member is reported
// before a missing required one.
Result<Params, ProductPricesParamsError> decode_named(const json::JsonObject& object) {
  Params params;
  std::array<bool, kParamsMemberCount> seen{};
  for (const json::JsonMember& member : object) {
    const MemberDecoder* decoder = find_member_decoder(member.name);
    if (decoder == nullptr) continue;  // not ours: skipped unexamined
    VALMORA_TRY(decoder->decode(member.value, params));
    seen[static_cast<std::size_t>(decoder - kMemberDecoders.data())] = true;
  }
  for (std::size_t index = 0; index < kParamsMemberCount; ++index) {
    if (kMemberDecoders[index].required && !seen[index]) {
      return fail(ProductPricesParamsError{.problem = Problem::Missing,
                                           .member = kMemberDecoders[index].name});
    }
  }
  return params;
}

// The elements present are decoded before the length is judged, so a broken
// element is reported before a short or long array. Every member has its
// place in this form, optional or not.
Result<Params, ProductPricesParamsError> decode_positional(const json::JsonArray& elements) {
  Params params;
  const std::size_t decodable =
      elements.size() < kParamsMemberCount ? elements.size() : kParamsMemberCount;
  for (std::size_t index = 0; index < decodable; ++index) {
    VALMORA_TRY(kMemberDecoders[index].decode(elements[index], params));
  }
  if (elements.size() != kParamsMemberCount) {
    return fail(
        ProductPricesParamsError{.problem = Problem::WrongLength, .length = elements.size()});
  }
  return params;
}

// A params value in the query's terms.
template <class T>
T&& query_value(T&& value) {
  return std::forward<T>(value);
}
product_api::SortOrder query_value(RpcSortOrder order) { return to_sort_order(order); }

// Moves a params field into its query field; an absent one leaves it unset.
template <class Field, class QueryField>
void move_into_query(Field& field, QueryField& query_field) {
  if constexpr (kIsAbsentable<Field>) {
    if (field) query_field = query_value(std::move(*field));
  } else {
    query_field = query_value(std::move(field));
  }
}

}  // namespace

Result<ProductPricesCurrentDayParams, ProductPricesParamsError> read_product_prices_params(
    const json::JsonValue& params) {
  if (params.is_object()) return decode_named(params.as_object());
  if (params.is_array()) return decode_positional(params.as_array());
  return invalid_type(params, ParamsValueKind::Params);
}

Result<ProductPricesCurrentDayParams, std::string> decode_product_prices_current_day_params(
    const json::JsonValue& params) {
  auto decoded = read_product_prices_params(params);
  if (!decoded) return fail(json_rpc_decoder_message(decoded.error()));
  return std::move(decoded).value();
}

product_api::ProductPricesCurrentDayQuery to_query(ProductPricesCurrentDayParams&& params) {
  Query query;
  std::apply(
      [&](const auto&... member) {
        (move_into_query(params.*member.field, query.*member.query_field), ...);
      },
      kParamsMembers);
  return query;
}

Result<product_api::ProductPricesCurrentDayQuery, ProductPricesParamsError>
check_product_prices_params(const std::optional<json::JsonValue>& params) {
  if (!params || params->is_null()) return fail(ProductPricesParamsError{});
  auto decoded = read_product_prices_params(*params);
  if (!decoded) return fail(std::move(decoded).error());
  if (decoded->branch_ids.empty()) {
    return fail(ProductPricesParamsError{.problem = Problem::NoBranchIds,
                                         .member = std::get<0>(kParamsMembers).wire_name,
                                         .wanted = ParamsValueKind::BranchIdList,
                                         .got = json::JsonValue(json::JsonArray{})});
  }
  return to_query(std::move(decoded).value());
}

Result<product_api::ProductPricesCurrentDayQuery, std::string> product_prices_query_from_params(
    const std::optional<json::JsonValue>& params) {
  auto query = check_product_prices_params(params);
  if (!query) return fail(json_rpc_message(query.error()));
  return std::move(query).value();
}

}  // namespace valmora::rpc_server::application
