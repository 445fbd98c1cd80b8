#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.hpp"

namespace valmora::local_price_api {

// The fixed tables from which the catalogue is made: companies, cities,
// makers and distributors, and the categories with their base products.

enum class Kind { Dairy, Bakery, Produce, Meat, Fish, Drink, Sweets, Dry, Tinned, Frozen, NonFood };

struct BaseProduct {
  std::string_view name;
  std::string_view unit;  // empty: none given
  double package_size;    // 0: none given
  double base_price;
};

struct CategoryTable {
  unsigned id;
  std::string_view name;
  Kind kind;
  std::array<std::string_view, 3> makers;  // brands in the maker table
  std::vector<BaseProduct> products;
};

struct MakerRow {
  std::string_view brand;
  std::string_view name;
  std::vector<std::string> countries;
};

struct City {
  std::string_view name;
  double lat;
  double lng;
  std::string_view area_code;
  std::array<std::string_view, 3> streets;
};

const std::vector<MakerRow>& maker_table();
// The maker of `brand`, which must be in the maker table.
const MakerRow& maker_named(std::string_view brand);
const std::vector<CategoryTable>& category_tables();
std::vector<Company> company_table();
const std::array<City, 10>& cities();
const std::array<Maker, 3>& distributors();

// How much each company charges against the catalogue's base price, in the
// order of the company table.
inline constexpr std::array<double, 5> kCompanyPriceLevel = {1.00, 0.95, 0.88, 1.09, 1.04};

}  // namespace valmora::local_price_api
