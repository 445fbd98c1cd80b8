#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "valmora/json/json_member_selection.hpp"
#include "valmora/product_api/domain/sort_order.hpp"

namespace valmora::product_api {

class ProductPricesCurrentDayQueryBuilder;

// One request for today's prices. An absent optional sends no query
// parameter; a present false or 0 does.
struct ProductPricesCurrentDayQuery {
  std::vector<std::string> branch_ids;
  std::optional<std::string> order_by;
  std::optional<SortOrder> sort_order;
  std::optional<bool> only_in_my_branches;
  std::optional<std::uint64_t> category_id;
  std::optional<bool> group_by_vendor;
  std::optional<std::uint64_t> page;
  std::optional<std::uint64_t> size;
  // What the page's text keeps of each item (select_item_fields); absent,
  // every member. Never sent: the remote always answers whole items.
  std::optional<json::MemberSelection> item_fields{};

  // A builder with every field unset.
  static ProductPricesCurrentDayQueryBuilder builder();

  // The query parameters as (name, value) pairs in the fixed order branchIds,
  // orderBy, sortOrder, onlyInMyBranches, categoryId, groupByVendor, page,
  // size; absent fields give no pair. Not yet percent-encoded.
  std::vector<std::pair<std::string, std::string>> to_query_params() const;

  friend bool operator==(const ProductPricesCurrentDayQuery&,
                         const ProductPricesCurrentDayQuery&) = default;
};

// Fills a query field by field. Every setter takes the builder by value and
// returns the changed builder, so calls chain; an lvalue builder is copied,
// never changed in place (hence [[nodiscard]]).
class ProductPricesCurrentDayQueryBuilder {
 public:
  // Replaces the branch list with the items of `ids`, in order, each turned
  // into a string. Rvalue vectors of strings are moved in.
  template <std::ranges::input_range R>
  requires std::constructible_from<std::string, std::ranges::range_reference_t<R>>
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder branch_ids(R&& ids) && {
    query_.branch_ids = collect(std::forward<R>(ids));
    return std::move(*this);
  }
  template <std::ranges::input_range R>
  requires std::constructible_from<std::string, std::ranges::range_reference_t<R>>
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder branch_ids(R&& ids) const& {
    return ProductPricesCurrentDayQueryBuilder(*this).branch_ids(std::forward<R>(ids));
  }
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder branch_ids(
      std::initializer_list<std::string_view> ids) && {
    return std::move(*this).branch_ids(std::vector<std::string_view>(ids));
  }
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder branch_ids(
      std::initializer_list<std::string_view> ids) const& {
    return ProductPricesCurrentDayQueryBuilder(*this).branch_ids(ids);
  }

  [[nodiscard]] ProductPricesCurrentDayQueryBuilder order_by(std::string value) &&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder order_by(std::string value) const&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder sort_order(SortOrder value) &&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder sort_order(SortOrder value) const&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder only_in_my_branches(bool value) &&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder only_in_my_branches(bool value) const&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder category_id(std::uint64_t value) &&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder category_id(std::uint64_t value) const&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder group_by_vendor(bool value) &&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder group_by_vendor(bool value) const&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder page(std::uint64_t value) &&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder page(std::uint64_t value) const&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder size(std::uint64_t value) &&;
  [[nodiscard]] ProductPricesCurrentDayQueryBuilder size(std::uint64_t value) const&;

  // The query with the values set so far; no validation, cannot fail.
  [[nodiscard]] ProductPricesCurrentDayQuery build() &&;
  [[nodiscard]] ProductPricesCurrentDayQuery build() const&;

 private:
  template <class R>
  static std::vector<std::string> collect(R&& ids) {
    if constexpr (std::is_same_v<std::remove_cvref_t<R>, std::vector<std::string>> &&
                  !std::is_lvalue_reference_v<R>) {
      return std::forward<R>(ids);
    } else {
      std::vector<std::string> out;
      if constexpr (std::ranges::sized_range<R>) {
        out.reserve(static_cast<std::size_t>(std::ranges::size(ids)));
      }
      for (auto&& id : ids) {
        out.emplace_back(std::forward<decltype(id)>(id));
      }
      return out;
    }
  }

  ProductPricesCurrentDayQuery query_;
};

}  // namespace valmora::product_api
