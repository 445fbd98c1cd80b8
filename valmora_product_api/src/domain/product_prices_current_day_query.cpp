#include "valmora/product_api/domain/product_prices_current_day_query.hpp"

#include <charconv>

namespace valmora::product_api {

namespace {

std::string decimal(std::uint64_t value) {
  char digits[20];  // the largest 64-bit value has 20 digits
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

std::string boolean(bool value) { return value ? "true" : "false"; }

}  // namespace

ProductPricesCurrentDayQueryBuilder ProductPricesCurrentDayQuery::builder() { return {}; }

std::vector<std::pair<std::string, std::string>> ProductPricesCurrentDayQuery::to_query_params()
    const {
  std::vector<std::pair<std::string, std::string>> params;
  params.reserve(8);
  if (!branch_ids.empty()) {
    std::string joined = branch_ids.front();
    for (std::size_t i = 1; i < branch_ids.size(); ++i) {
      joined += ',';
      joined += branch_ids[i];
    }
    params.emplace_back("branchIds", std::move(joined));
  }
  if (order_by) params.emplace_back("orderBy", *order_by);
  if (sort_order) params.emplace_back("sortOrder", std::string(to_string(*sort_order)));
  if (only_in_my_branches) params.emplace_back("onlyInMyBranches", boolean(*only_in_my_branches));
  if (category_id) params.emplace_back("categoryId", decimal(*category_id));
  if (group_by_vendor) params.emplace_back("groupByVendor", boolean(*group_by_vendor));
  if (page) params.emplace_back("page", decimal(*page));
  if (size) params.emplace_back("size", decimal(*size));
  return params;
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
  return std::move(query_);
}

ProductPricesCurrentDayQuery ProductPricesCurrentDayQueryBuilder::build() const& { return query_; }

}  // namespace valmora::product_api
