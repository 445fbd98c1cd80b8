#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::product_api {

// The records of one page of current-day prices. The same camel-case member
// names serve on input (the remote API's body) and on output (the RPC
// result); fields are listed in declaration order, which is also the order
// of the positional (array) form.

// The price of a product at one branch. Prices may be negative; promo dates
// are plain text.
struct ProductBranchPrice {
  std::string branch_id;                     // "branchId"
  std::optional<double> price;               // "price"
  std::optional<double> price_wo_tax;        // "priceWoTax"
  std::optional<double> tax_perc;            // "taxPerc"
  std::optional<double> unit_price;          // "unitPrice"
  std::optional<double> promo_price;         // "promoPrice"
  std::optional<double> promo_price_wo_tax;  // "promoPriceWoTax"
  std::optional<std::string> promo_from;     // "promoFrom"
  std::optional<std::string> promo_to;       // "promoTo"
  std::optional<double> discount_percent;    // "discountPercent"

  friend bool operator==(const ProductBranchPrice&, const ProductBranchPrice&) = default;
};

// Country lists of a product; an empty object gives three empty lists.
struct CountrySpecifications {
  std::vector<std::string> breeding;   // "breeding"
  std::vector<std::string> slaughter;  // "slaughter"
  std::vector<std::string> origin;     // "origin"

  friend bool operator==(const CountrySpecifications&, const CountrySpecifications&) = default;
};

// A manufacturer or distributor.
struct ProductCompany {
  std::string name;                        // "name"
  std::vector<std::string> country_codes;  // "countryCodes"

  friend bool operator==(const ProductCompany&, const ProductCompany&) = default;
};

// The description of a product.
struct ProductDetails {
  std::optional<std::string> product_type;         // "productType"
  std::string product_name;                        // "productName"
  std::optional<std::string> product_description;  // "productDescription"
  std::optional<std::string> unit;                 // "unit"
  std::optional<double> package_size;              // "packageSize"
  std::vector<std::string> quality_standard;       // "qualityStandard"
  std::optional<std::string> picture;              // "picture"
  std::vector<ProductCompany> manufacturers;       // "manufacturers"
  std::vector<ProductCompany> distributors;        // "distributors"
  CountrySpecifications country_specifications;    // "countrySpecifications"
  std::optional<std::string> product_url;          // "productUrl"

  friend bool operator==(const ProductDetails&, const ProductDetails&) = default;
};

// One product and its prices at the requested branches.
struct CurrentDayProductPriceItem {
  std::string product_key;                 // "productKey"
  std::string ean;                         // "ean"
  std::string internal_id;                 // "internalId"
  std::string company_id;                  // "companyId"
  std::string report_date;                 // "reportDate", never parsed as a date
  ProductDetails product_details;          // "productDetails"
  std::vector<ProductBranchPrice> prices;  // "prices"

  friend bool operator==(const CurrentDayProductPriceItem&,
                         const CurrentDayProductPriceItem&) = default;
};

// One page of results, numbers as the remote API reports them.
struct CurrentDayProductPricesPage {
  std::uint64_t page = 0;                           // "page"
  std::uint64_t size = 0;                           // "size"
  std::uint64_t count = 0;                          // "count"
  std::vector<CurrentDayProductPriceItem> content;  // "content"

  friend bool operator==(const CurrentDayProductPricesPage&,
                         const CurrentDayProductPricesPage&) = default;
};

// Decodes a response body holding exactly one page (object or positional
// form at every level), in one pass over the bytes. Any fault anywhere fails
// the whole body; the error tells what and where, for diagnostics only.
Result<CurrentDayProductPricesPage, json::JsonError> decode_current_day_product_prices_page(
    std::string_view body);

// The page as a JSON object tree with every member present (null for an
// absent optional). The rvalue form moves the strings into the tree.
json::JsonValue to_json_value(CurrentDayProductPricesPage&& page);
json::JsonValue to_json_value(const CurrentDayProductPricesPage& page);

// Appends the page as compact JSON text, exactly the text that writing
// to_json_value(page) gives, without building the tree in between.
void write_json(std::string& out, const CurrentDayProductPricesPage& page);

}  // namespace valmora::product_api
