/*
 * Holds the query builder's setters and turns a finished query into name and value pairs. A
 * constant table ties each parameter name to a query field, and its order is the order of the
 * pairs. For each entry the field's type picks how the value is read: an optional gives its
 * content as text, the branch list is joined, and an absent or empty one adds no pair. The setters
 * only store values, so what to leave out is decided when the pairs are made.
 */
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"

#include <charconv>
#include <tuple>

namespace valmora::product_api {

namespace {

using Query = ProductPricesCurrentDayQuery;
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// One query parameter: its name and the field that gives its value.
template <class Field>
struct QueryParameter {
  std::string_view name;
  // A pointer to member, not to a value, so one constant table serves every query object.
  Field Query::*field;
};
// Lets a table entry work out Field from its member pointer: &Query::page gives
// std::optional<std::uint64_t>.
template <class Field>
QueryParameter(std::string_view, Field Query::*) -> QueryParameter<Field>;

// The parameters in the order they are sent.
constexpr auto kQueryParameters =
    std::tuple{QueryParameter{"branchIds", &Query::branch_ids},
               QueryParameter{"orderBy", &Query::order_by},
               QueryParameter{"sortOrder", &Query::sort_order},
               QueryParameter{"onlyInMyBranches", &Query::only_in_my_branches},
               QueryParameter{"categoryId", &Query::category_id},
               QueryParameter{"groupByVendor", &Query::group_by_vendor},
               QueryParameter{"page", &Query::page},
               QueryParameter{"size", &Query::size}};

// The text of a present value, not yet percent-encoded.
std::string value_text(const std::string& value) { return value; }
// A bool matches this overload exactly, so it is sent as a word and not as 1 or 0 through the
// integer one.
std::string value_text(bool value) { return value ? "true" : "false"; }
std::string value_text(SortOrder value) { return std::string(to_string(value)); }
std::string value_text(std::uint64_t value) {
  char digits[20];  // the largest 64-bit value has 20 digits
  // The conversion cannot run out of room, as 18446744073709551615 fills the buffer exactly. It
  // writes no terminating null, so the string must be built from the end pointer.
  char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return {digits, end};
}

// The value of a parameter, or none: an absent optional sends nothing.
template <class T>
std::optional<std::string> parameter_value(const std::optional<T>& value) {
  // Tests presence, not the value: page 0 goes on and becomes "0".
  if (!value) return std::nullopt;
  return value_text(*value);
}

// The branch list goes as one comma-separated value; an empty one sends
// nothing.
std::optional<std::string> parameter_value(const std::vector<std::string>& ids) {
  // Must come before front(), which is undefined on an empty vector.
  if (ids.empty()) return std::nullopt;
  // Starting with the first id puts commas only between ids: "a", "b" and "c" give "a,b,c", and a
  // single id gives no comma.
  std::string joined = ids.front();
  for (std::size_t i = 1; i < ids.size(); ++i) {
    joined += ',';
    joined += ids[i];
  }
  return joined;
}

// Overload resolution on the field's type selects the reader, so a field that is neither an
// optional nor the branch list needs its own parameter_value overload to compile.
template <class Field>
void append_parameter(QueryPairs& pairs, const QueryParameter<Field>& parameter,
                      const Query& query) {
  std::optional<std::string> value = parameter_value(query.*parameter.field);
  if (value) pairs.emplace_back(parameter.name, std::move(*value));
}

}  // namespace

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQuery::builder() { return {}; }

QueryPairs ProductPricesCurrentDayQuery::to_query_params() const {
  QueryPairs pairs;
  pairs.reserve(std::tuple_size_v<decltype(kQueryParameters)>);
  // The fold over the comma operator runs left to right, which keeps the pairs in table order. A
  // query with branches "A1" and "B2" and page 0 gives ("branchIds", "A1,B2") and then ("page",
  // "0").
  std::apply([&](const auto&... parameter) { (append_parameter(pairs, parameter, *this), ...); },
             kQueryParameters);
  return pairs;
}

// Each setter exists twice: the rvalue form changes and hands on the builder
// itself, the lvalue form works on a copy.

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::order_by(
    std::string value) && {
  query_.order_by = std::move(value);
  return std::move(*this);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::order_by(
    std::string value) const& {
  // The copy is a temporary, so this call picks the rvalue overload; on a const lvalue it would
  // call itself without end. The other setters rely on the same rule.
  return ProductPricesCurrentDayQueryBuilder(*this).order_by(std::move(value));
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::sort_order(
    SortOrder value) && {
  query_.sort_order = value;
  return std::move(*this);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::sort_order(
    SortOrder value) const& {
  return ProductPricesCurrentDayQueryBuilder(*this).sort_order(value);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::only_in_my_branches(
    bool value) && {
  query_.only_in_my_branches = value;
  return std::move(*this);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::only_in_my_branches(
    bool value) const& {
  return ProductPricesCurrentDayQueryBuilder(*this).only_in_my_branches(value);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::category_id(
    std::uint64_t value) && {
  query_.category_id = value;
  return std::move(*this);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::category_id(
    std::uint64_t value) const& {
  return ProductPricesCurrentDayQueryBuilder(*this).category_id(value);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::group_by_vendor(
    bool value) && {
  query_.group_by_vendor = value;
  return std::move(*this);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::group_by_vendor(
    bool value) const& {
  return ProductPricesCurrentDayQueryBuilder(*this).group_by_vendor(value);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::page(
    std::uint64_t value) && {
  query_.page = value;
  return std::move(*this);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::page(
    std::uint64_t value) const& {
  return ProductPricesCurrentDayQueryBuilder(*this).page(value);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::size(
    std::uint64_t value) && {
  query_.size = value;
  return std::move(*this);
}

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQueryBuilder::size(
    std::uint64_t value) const& {
  return ProductPricesCurrentDayQueryBuilder(*this).size(value);
}

ProductPricesCurrentDayQuery ProductPricesCurrentDayQueryBuilder::build() && {
  // Moves the query out, so the builder should not be counted on to hold its old values
  // afterwards.
  return std::move(query_);
}

// Copies, so one builder can serve as the base for several queries.
ProductPricesCurrentDayQuery ProductPricesCurrentDayQueryBuilder::build() const& { return query_; }

}  // namespace valmora::product_api
