// libFuzzer entry for reading a price page as its body arrives: cut into
// pieces at points the input chooses and read straight into its text, the
// body must end as decoding it whole does, failing alike or giving the
// bytes that writing that page gives; with blanks around every token, it
// must decode alike too; and read again with item fields that the input
// chooses, the bytes that pruning that page's text gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/blank_spaced_json.hpp"
#include "pruned_page_text.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/product_api/domain/product_price_item_fields.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"

namespace {

// The body cut at sizes from 1 to 64 bytes, seeded by `seed`, so that cuts
// fall everywhere.
std::vector<std::string_view> cut(std::string_view body, std::uint8_t seed) {
  std::uint32_t state = seed | 0x100U;
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < body.size();) {
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const std::size_t piece = 1 + state % 64;
    pieces.push_back(body.substr(at, piece));
    at += piece;
  }
  return pieces;
}

// Item fields that reach every depth of an item, some members whole.
const std::vector<std::vector<std::string>> kItemFieldLists = {
    {"ean", "productDetails.productName", "prices.price", "prices.promoPrice"},
    {"productDetails.manufacturers.name", "productDetails.countrySpecifications.origin",
     "reportDate"},
    {"prices", "productKey"},
    {"prices.promoFrom", "prices.discountPercent", "productDetails"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace product_api = valmora::product_api;
  // The first byte seeds the piece sizes; the rest is the body.
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string_view> pieces = cut(body, data[0]);

  product_api::CurrentDayProductPricesPageTextReader text_reader;
  for (const std::string_view piece : pieces) text_reader.read(piece);
  const auto text = text_reader.finish();
  const auto whole = product_api::decode_current_day_product_prices_page(body);
  if (text.has_value() != whole.has_value()) __builtin_trap();
  // With blanks around every token, no member is taken as the run of its
  // compact text: each name is read whole, and the page must be the same.
  const auto spaced = product_api::decode_current_day_product_prices_page(
      valmora::test_support::blank_spaced_json(body));
  if (spaced.has_value() != whole.has_value() || (whole && *spaced != *whole)) __builtin_trap();
  if (text) {
    std::string expected;
    valmora::json::write_record(expected, *whole);
    if (text->joined() != expected) __builtin_trap();
  }

  const std::vector<std::string>& paths = kItemFieldLists[data[0] % kItemFieldLists.size()];
  product_api::CurrentDayProductPricesPageTextReader fields_reader(
      product_api::select_item_fields(paths).value());
  for (const std::string_view piece : pieces) fields_reader.read(piece);
  const auto fields_text = fields_reader.finish();
  if (fields_text.has_value() != whole.has_value()) __builtin_trap();
  if (fields_text && fields_text->joined() != product_api::pruned_page_text(*whole, paths)) {
    __builtin_trap();
  }
  return 0;
}
