#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/json/json_text_appender.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

namespace {

// Writes the same text as the JSON value of the page would give, member by
// member in ascending byte order of the names, without building the tree.

using json::JsonTextAppender;

void optional_text(JsonTextAppender& out, const std::optional<std::string>& value) {
  if (value) {
    out.string(*value);
  } else {
    out.raw("null");
  }
}

void optional_number(JsonTextAppender& out, const std::optional<double>& value) {
  if (value) {
    out.number(*value);
  } else {
    out.raw("null");
  }
}

void texts(JsonTextAppender& out, const std::vector<std::string>& values) {
  out.raw("[");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.raw(",");
    out.string(values[i]);
  }
  out.raw("]");
}

void branch_price(JsonTextAppender& out, const ProductBranchPrice& price) {
  out.raw("{\"branchId\":");
  out.string(price.branch_id);
  out.raw(",\"discountPercent\":");
  optional_number(out, price.discount_percent);
  out.raw(",\"price\":");
  optional_number(out, price.price);
  out.raw(",\"priceWoTax\":");
  optional_number(out, price.price_wo_tax);
  out.raw(",\"promoFrom\":");
  optional_text(out, price.promo_from);
  out.raw(",\"promoPrice\":");
  optional_number(out, price.promo_price);
  out.raw(",\"promoPriceWoTax\":");
  optional_number(out, price.promo_price_wo_tax);
  out.raw(",\"promoTo\":");
  optional_text(out, price.promo_to);
  out.raw(",\"taxPerc\":");
  optional_number(out, price.tax_perc);
  out.raw(",\"unitPrice\":");
  optional_number(out, price.unit_price);
  out.raw("}");
}

void companies(JsonTextAppender& out, const std::vector<ProductCompany>& values) {
  out.raw("[");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.raw(",");
    out.raw("{\"countryCodes\":");
    texts(out, values[i].country_codes);
    out.raw(",\"name\":");
    out.string(values[i].name);
    out.raw("}");
  }
  out.raw("]");
}

void details(JsonTextAppender& out, const ProductDetails& value) {
  out.raw(R"({"countrySpecifications":{"breeding":)");
  texts(out, value.country_specifications.breeding);
  out.raw(",\"origin\":");
  texts(out, value.country_specifications.origin);
  out.raw(",\"slaughter\":");
  texts(out, value.country_specifications.slaughter);
  out.raw("},\"distributors\":");
  companies(out, value.distributors);
  out.raw(",\"manufacturers\":");
  companies(out, value.manufacturers);
  out.raw(",\"packageSize\":");
  optional_number(out, value.package_size);
  out.raw(",\"picture\":");
  optional_text(out, value.picture);
  out.raw(",\"productDescription\":");
  optional_text(out, value.product_description);
  out.raw(",\"productName\":");
  out.string(value.product_name);
  out.raw(",\"productType\":");
  optional_text(out, value.product_type);
  out.raw(",\"productUrl\":");
  optional_text(out, value.product_url);
  out.raw(",\"qualityStandard\":");
  texts(out, value.quality_standard);
  out.raw(",\"unit\":");
  optional_text(out, value.unit);
  out.raw("}");
}

void item(JsonTextAppender& out, const CurrentDayProductPriceItem& value) {
  out.raw("{\"companyId\":");
  out.string(value.company_id);
  out.raw(",\"ean\":");
  out.string(value.ean);
  out.raw(",\"internalId\":");
  out.string(value.internal_id);
  out.raw(",\"prices\":[");
  for (std::size_t i = 0; i < value.prices.size(); ++i) {
    if (i > 0) out.raw(",");
    branch_price(out, value.prices[i]);
  }
  out.raw("],\"productDetails\":");
  details(out, value.product_details);
  out.raw(",\"productKey\":");
  out.string(value.product_key);
  out.raw(",\"reportDate\":");
  out.string(value.report_date);
  out.raw("}");
}

// Room for the text of the page, guessed from above: member names, quotes
// and the longest number forms are counted in full, strings as they stand
// except in prices, which get a fixed allowance (escapes, rare, and unusually
// long price texts may still grow the buffer). Reserving once spares a large
// page the copies and fresh pages of a doubling buffer; room that is never
// written costs address space only.
std::size_t size_hint(const CurrentDayProductPricesPage& page) {
  constexpr std::size_t kPerText = 2;     // the quotes
  constexpr std::size_t kPerPrice = 440;  // one price: 305 for names and numbers, the rest texts
  constexpr std::size_t kPerItem = 600;   // names and punctuation of an item
  constexpr std::size_t kPerOptionalText = 4 + kPerText;
  const auto texts_size = [](const std::vector<std::string>& values) {
    std::size_t size = 2;
    for (const std::string& value : values) size += value.size() + kPerText + 1;
    return size;
  };
  std::size_t size = 100;
  for (const CurrentDayProductPriceItem& item : page.content) {
    const ProductDetails& details = item.product_details;
    size += kPerItem + item.company_id.size() + item.ean.size() + item.internal_id.size() +
            item.product_key.size() + item.report_date.size() + details.product_name.size();
    for (const auto* text : {&details.product_type, &details.product_description, &details.unit,
                             &details.picture, &details.product_url}) {
      size += kPerOptionalText + (*text ? (*text)->size() : 0);
    }
    size += texts_size(details.quality_standard) +
            texts_size(details.country_specifications.breeding) +
            texts_size(details.country_specifications.slaughter) +
            texts_size(details.country_specifications.origin);
    for (const auto* companies : {&details.manufacturers, &details.distributors}) {
      for (const ProductCompany& company : *companies) {
        size += 40 + company.name.size() + texts_size(company.country_codes);
      }
    }
    // Prices are most of a page: their texts (a branch id, two dates) fit in
    // the allowance, so the guess needs no pass over the prices themselves.
    size += item.prices.size() * kPerPrice;
  }
  return size;
}

}  // namespace

void write_json(std::string& out, const CurrentDayProductPricesPage& page) {
  out.reserve(out.size() + size_hint(page));
  JsonTextAppender appender(out);
  appender.raw("{\"content\":[");
  for (std::size_t i = 0; i < page.content.size(); ++i) {
    if (i > 0) appender.raw(",");
    item(appender, page.content[i]);
  }
  appender.raw("],\"count\":");
  appender.integer(page.count);
  appender.raw(",\"page\":");
  appender.integer(page.page);
  appender.raw(",\"size\":");
  appender.integer(page.size);
  appender.raw("}");
  appender.flush();
}

}  // namespace valmora::product_api
