#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_record_layout.hpp"
#include "valmora/json/optional_number.hpp"

namespace valmora::product_api {

// The records of one page of current-day prices. Their members are declared
// in the tables at the end of this file, which drive both reading the remote
// API's body and writing the RPC result: the same camel-case names serve on
// both sides, in declaration order, which is also the order of the
// positional (array) form.

// The price of a product at one branch. Prices may be negative; promo dates
// are plain text.
struct ProductBranchPrice {
  std::string branch_id;
  json::OptionalNumber price;
  json::OptionalNumber price_wo_tax;
  json::OptionalNumber tax_perc;
  json::OptionalNumber unit_price;
  json::OptionalNumber promo_price;
  json::OptionalNumber promo_price_wo_tax;
  std::optional<std::string> promo_from;
  std::optional<std::string> promo_to;
  json::OptionalNumber discount_percent;

  friend bool operator==(const ProductBranchPrice&, const ProductBranchPrice&) = default;
};

// Country lists of a product; an empty object gives three empty lists.
struct CountrySpecifications {
  std::vector<std::string> breeding;
  std::vector<std::string> slaughter;
  std::vector<std::string> origin;

  friend bool operator==(const CountrySpecifications&, const CountrySpecifications&) = default;
};

// A manufacturer or distributor.
struct ProductCompany {
  std::string name;
  std::vector<std::string> country_codes;

  friend bool operator==(const ProductCompany&, const ProductCompany&) = default;
};

// The description of a product.
struct ProductDetails {
  std::optional<std::string> product_type;
  std::string product_name;
  std::optional<std::string> product_description;
  std::optional<std::string> unit;
  json::OptionalNumber package_size;
  std::vector<std::string> quality_standard;
  std::optional<std::string> picture;
  std::vector<ProductCompany> manufacturers;
  std::vector<ProductCompany> distributors;
  CountrySpecifications country_specifications;
  std::optional<std::string> product_url;

  friend bool operator==(const ProductDetails&, const ProductDetails&) = default;
};

// One product and its prices at the requested branches.
struct CurrentDayProductPriceItem {
  std::string product_key;
  std::string ean;
  std::string internal_id;
  std::string company_id;
  std::string report_date;  // never parsed as a date
  ProductDetails product_details;
  std::vector<ProductBranchPrice> prices;

  friend bool operator==(const CurrentDayProductPriceItem&,
                         const CurrentDayProductPriceItem&) = default;
};

// One page of results, numbers as the remote API reports them.
struct CurrentDayProductPricesPage {
  std::uint64_t page = 0;
  std::uint64_t size = 0;
  std::uint64_t count = 0;
  std::vector<CurrentDayProductPriceItem> content;

  friend bool operator==(const CurrentDayProductPricesPage&,
                         const CurrentDayProductPricesPage&) = default;
};

// Decodes a response body holding exactly one page (object or positional
// form at every level), in one pass over the bytes. Any fault anywhere fails
// the whole body; the error tells what and where, for diagnostics only.
Result<CurrentDayProductPricesPage, json::JsonError> decode_current_day_product_prices_page(
    std::string_view body);

}  // namespace valmora::product_api

namespace valmora::json {

template <>
struct RecordLayout<product_api::ProductBranchPrice> {
  using R = product_api::ProductBranchPrice;
  static constexpr auto members =
      std::tuple{member("branchId", &R::branch_id),
                 member("price", &R::price, Presence::Optional),
                 member("priceWoTax", &R::price_wo_tax, Presence::Optional),
                 member("taxPerc", &R::tax_perc, Presence::Optional),
                 member("unitPrice", &R::unit_price, Presence::Optional),
                 member("promoPrice", &R::promo_price, Presence::Optional),
                 member("promoPriceWoTax", &R::promo_price_wo_tax, Presence::Optional),
                 member("promoFrom", &R::promo_from, Presence::Optional),
                 member("promoTo", &R::promo_to, Presence::Optional),
                 member("discountPercent", &R::discount_percent, Presence::Optional)};
};

template <>
struct RecordLayout<product_api::CountrySpecifications> {
  using R = product_api::CountrySpecifications;
  static constexpr auto members =
      std::tuple{member("breeding", &R::breeding, Presence::Omittable),
                 member("slaughter", &R::slaughter, Presence::Omittable),
                 member("origin", &R::origin, Presence::Omittable)};
};

template <>
struct RecordLayout<product_api::ProductCompany> {
  using R = product_api::ProductCompany;
  static constexpr auto members = std::tuple{
      member("name", &R::name), member("countryCodes", &R::country_codes, Presence::Omittable)};
};

template <>
struct RecordLayout<product_api::ProductDetails> {
  using R = product_api::ProductDetails;
  static constexpr auto members =
      std::tuple{member("productType", &R::product_type, Presence::Optional),
                 member("productName", &R::product_name),
                 member("productDescription", &R::product_description, Presence::Optional),
                 member("unit", &R::unit, Presence::Optional),
                 member("packageSize", &R::package_size, Presence::Optional),
                 member("qualityStandard", &R::quality_standard, Presence::Omittable),
                 member("picture", &R::picture, Presence::Optional),
                 member("manufacturers", &R::manufacturers, Presence::Omittable),
                 member("distributors", &R::distributors, Presence::Omittable),
                 member("countrySpecifications", &R::country_specifications),
                 member("productUrl", &R::product_url, Presence::Optional)};
};

template <>
struct RecordLayout<product_api::CurrentDayProductPriceItem> {
  using R = product_api::CurrentDayProductPriceItem;
  static constexpr auto members = std::tuple{member("productKey", &R::product_key),
                                             member("ean", &R::ean),
                                             member("internalId", &R::internal_id),
                                             member("companyId", &R::company_id),
                                             member("reportDate", &R::report_date),
                                             member("productDetails", &R::product_details),
                                             member("prices", &R::prices, Presence::Omittable)};
};

template <>
struct RecordLayout<product_api::CurrentDayProductPricesPage> {
  using R = product_api::CurrentDayProductPricesPage;
  static constexpr auto members =
      std::tuple{member("page", &R::page), member("size", &R::size), member("count", &R::count),
                 member("content", &R::content, Presence::Required, ListReading::InPlace)};
};

}  // namespace valmora::json
