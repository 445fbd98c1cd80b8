#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace valmora::local_price_api {

// The fixed world that the local price API serves: companies, their
// branches, and products with a price at most branches. It is made once at
// start from fixed tables and a seeded generator, so every run serves the
// same data; only the dates follow the report date.

struct Company {
  std::string id;
  std::string brand;
  std::string internal_id_prefix;
  // Whether this company's feed leaves optional price members out instead
  // of sending them as null: real feeds do both.
  bool omits_missing_values = false;
};

struct Branch {
  std::string id;
  std::string name;
  std::size_t company = 0;  // index into Catalogue::companies
  std::string city;
  std::string street_number;
  double lat = 0.0;
  double lng = 0.0;
  std::optional<std::string> phone;
};

struct Maker {
  std::string name;
  std::vector<std::string> country_codes;
};

// The price of one product at one branch; absent values are null or missing
// in the answer.
struct BranchPrice {
  std::size_t branch = 0;  // index into Catalogue::branches
  double price = 0.0;
  double price_without_tax = 0.0;
  double tax_percent = 0.0;
  std::optional<double> unit_price;
  // A promotion, when there is one: its price and its dates as days from the
  // report date.
  std::optional<double> promo_price;
  std::optional<double> promo_price_without_tax;
  int promo_from_day = 0;
  int promo_to_day = 0;
  std::optional<double> discount_percent;
};

struct Product {
  std::string key;
  std::string ean;
  unsigned category_id = 0;
  std::size_t number = 0;  // running number, source of the internal ids
  std::optional<std::string> product_type;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> unit;
  std::optional<double> package_size;
  std::vector<std::string> quality_standards;
  // Some feeds send no picture member at all, some send null.
  std::optional<std::string> picture;
  bool picture_member = true;
  std::vector<Maker> manufacturers;
  std::vector<Maker> distributors;
  std::vector<std::string> breeding;
  std::vector<std::string> slaughter;
  std::vector<std::string> origin;
  std::optional<std::string> url;
  std::vector<BranchPrice> prices;  // ordered by branch index
  // The name folded for sorting: lower case, accents taken off.
  std::string sort_name;
};

struct Catalogue {
  std::vector<Company> companies;
  std::vector<Branch> branches;
  std::vector<Product> products;
};

// The one catalogue; built on first use, read-only afterwards.
const Catalogue& catalogue();

}  // namespace valmora::local_price_api
