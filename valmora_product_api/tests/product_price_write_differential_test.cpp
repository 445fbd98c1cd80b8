// The server writes price pages straight from the records; the value tree
// (to_json_value, then the generic writer) is the slower road kept as the
// reference. Both must give the same bytes for every page.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pages/price_page_generator.hpp"
#include "product_price_value_tree.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price.hpp"

namespace valmora::product_api {
namespace {

std::string direct_text(const CurrentDayProductPricesPage& page) {
  std::string text;
  json::write_record(text, page);
  return text;
}

std::string tree_text(const CurrentDayProductPricesPage& page) {
  return json::to_json(to_json_value(page));
}

// Doubles whose text is easy to get wrong: the edges of plain notation,
// signed zero, the smallest and largest finite values, long digit strings.
const std::vector<double> kAwkwardDoubles = {0.0,
                                             -0.0,
                                             1.0,
                                             -1.5,
                                             0.1 + 0.2,
                                             1e-5,
                                             9.9999e-6,
                                             1e16,
                                             9999999999999998.0,
                                             1e21,
                                             1.5e-7,
                                             1e-300,
                                             5e-324,
                                             std::numeric_limits<double>::max(),
                                             -std::numeric_limits<double>::max(),
                                             123456789.125,
                                             2.5e-308,
                                             4503599627370497.0};

// Texts that need escapes, are not ASCII, or are empty.
const std::vector<std::string> kAwkwardTexts = {
    "",
    "plain",
    "quote \" and backslash \\",
    "controls \x01\x08\x0c\n\r\t\x1f end",
    "DEL \x7f stays",
    "\xc5\xa1\xc4\x8d \xe2\x82\xac \xf0\x9f\x98\x80",
    "/slash/ and </script>",
    std::string(40, 'x') + "\n" + std::string(40, 'y'),
};

// A page that exercises every member kind with the awkward values: absent
// optionals, nulls, empty and long lists, the largest integers.
CurrentDayProductPricesPage awkward_page() {
  CurrentDayProductPricesPage page;
  page.page = std::numeric_limits<std::uint64_t>::max();
  page.size = 0;
  page.count = (std::uint64_t{1} << 53) + 1;
  for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
    CurrentDayProductPriceItem item;
    const std::string& text = kAwkwardTexts[i];
    item.product_key = text;
    item.ean = kAwkwardTexts[(i + 1) % kAwkwardTexts.size()];
    item.internal_id = std::to_string(i);
    item.report_date = "2024-05-17";
    ProductDetails& details = item.product_details;
    details.product_name = text;
    if (i % 2 == 0) details.product_type = text;
    if (i % 3 == 0) details.product_description = kAwkwardTexts[(i + 2) % kAwkwardTexts.size()];
    if (i % 2 == 1) details.unit = "kg";
    if (i % 4 != 3) details.package_size = kAwkwardDoubles[i % kAwkwardDoubles.size()];
    details.quality_standard.assign(i % 3, text);
    if (i % 2 == 0) details.picture = "https://cdn.example.net/" + std::to_string(i) + ".jpg";
    details.manufacturers.push_back({text, {"HR", text}});
    if (i % 2 == 1) details.distributors.push_back({"", {}});
    details.country_specifications.origin.assign(i % 2, "SI");
    if (i == 5) details.product_url = text;
    for (std::size_t p = 0; p < kAwkwardDoubles.size(); ++p) {
      ProductBranchPrice price;
      price.branch_id = text + std::to_string(p);
      const double value = kAwkwardDoubles[(p + i) % kAwkwardDoubles.size()];
      if (p % 2 == 0) price.price = value;
      if (p % 3 != 1) price.price_wo_tax = -value;
      price.tax_perc = 25.0;
      if (p % 5 == 0) price.unit_price = value * 4;
      if (p % 4 == 0) {
        price.promo_price = value / 2;
        price.promo_price_wo_tax = value / 3;
        price.promo_from = text;
        price.promo_to = "";
        price.discount_percent = 15.0;
      }
      item.prices.push_back(std::move(price));
    }
    page.content.push_back(std::move(item));
  }
  return page;
}

TEST(ProductPriceWriteDifferential, AwkwardRecordsGiveTheTextOfTheValueTree) {
  const CurrentDayProductPricesPage page = awkward_page();
  EXPECT_EQ(direct_text(page), tree_text(page));
  EXPECT_EQ(direct_text(CurrentDayProductPricesPage{}), tree_text(CurrentDayProductPricesPage{}));
}

// Random bit patterns reach doubles no list of cases thinks of.
TEST(ProductPriceWriteDifferential, RandomDoublesGiveTheTextOfTheValueTree) {
  CurrentDayProductPricesPage page = awkward_page();
  std::uint64_t state = 0x243f6a8885a308d3u;
  for (CurrentDayProductPriceItem& item : page.content) {
    for (ProductBranchPrice& price : item.prices) {
      for (json::OptionalNumber* field : {&price.price, &price.price_wo_tax, &price.unit_price}) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double value = std::bit_cast<double>(state);
        if (std::isfinite(value)) *field = value;
      }
    }
  }
  EXPECT_EQ(direct_text(page), tree_text(page));
}

// Realistic pages decoded from the remote API's form, as the server gets them.
TEST(ProductPriceWriteDifferential, GeneratedPagesGiveTheTextOfTheValueTree) {
  test_support::PricePageGenerator generator;
  for (const std::size_t items : {std::size_t{1}, std::size_t{20}, std::size_t{300}}) {
    const auto page = decode_current_day_product_prices_page(generator.page_of_items(items));
    ASSERT_TRUE(page.has_value()) << items;
    EXPECT_EQ(direct_text(*page), tree_text(*page)) << items << " items";
  }
}

}  // namespace
}  // namespace valmora::product_api
