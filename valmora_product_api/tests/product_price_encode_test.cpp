/*
 * Decodes one fixed price page, writes it back as JSON and compares the result with an exact
 * expected text. The same body is reused in other shapes: stripped of whitespace, re-read from its
 * own output, cut short, and with single bytes replaced. Encoding takes two roads that must agree,
 * the value tree (to_json_value, then json::to_json) and the direct writer (json::write_record).
 * Body and expected text describe the same page, so a change to one has to be carried into the
 * other by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "product_price_value_tree.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price.hpp"

namespace valmora::product_api {
namespace {

// A page as the remote API might send it: members in its own order, an
// extra member here and there, integers where doubles are held, optionals
// left out or null, and one item in positional form.
constexpr std::string_view kBody = R"({
  "content": [
    {
      "productKey": "1-123-3850104012345",
      "ean": "3850104012345",
      "internalId": "123",
      "companyId": "1",
      "reportDate": "2024-05-17",
      "source": {"feed": ["a", {"b": null}], "version": 2},
      "productDetails": {
        "productName": "Trajno mlijeko 2,8% m.m. \"Dukat\" 1 l",
        "productType": "FOOD",
        "unit": "l",
        "packageSize": 1,
        "qualityStandard": ["HR-EKO-01"],
        "manufacturers": [{"name": "Dukat d.d.", "countryCodes": ["HR"], "vat": "x"}],
        "countrySpecifications": {"origin": ["HR", "SI"], "breeding": []},
        "productUrl": null,
        "picture": "https://cdn.example.net/p/3850104012345.jpg"
      },
      "prices": [
        {"branchId": "1-0101", "price": 1.29, "priceWoTax": 1.14, "taxPerc": 13,
         "unitPrice": 1.29, "promoPrice": null, "discountPercent": 0},
        {"branchId": "1-0102", "price": 1.19, "priceWoTax": 1.0530973451327434,
         "taxPerc": 13, "unitPrice": 1.19, "promoPrice": 0.99, "promoPriceWoTax": 0.876,
         "promoFrom": "2024-05-15", "promoTo": "2024-05-21", "discountPercent": 16.8}
      ]
    },
    ["2-77-0", "", "77", "2", "2024-05-17",
     [null, "Sol morska\n\u0161 \u00e9 \ud83d\ude00", "Fine\tsalt", "kg", 0.5, [], null,
      [["Solana Pag", ["HR"]]], [["Distrib", []]], [["IT"], [], []], "https://x.example/s?a=1&b=2"],
     [["2-0001", 1e21, 1.5e-7, 0.00001, 10000000000000000, -3, -0.5, null, null, 123456789.125]]]
  ],
  "size": 2,
  "page": 0,
  "count": 5231,
  "links": {"next": "?page=1"}
})";

constexpr std::string_view kExpected =
    R"({"content":[)"
    R"({"companyId":"1","ean":"3850104012345","internalId":"123","prices":[)"
    R"({"branchId":"1-0101","discountPercent":0.0,"price":1.29,"priceWoTax":1.14,)"
    R"("promoFrom":null,"promoPrice":null,"promoPriceWoTax":null,"promoTo":null,)"
    R"("taxPerc":13.0,"unitPrice":1.29},)"
    R"({"branchId":"1-0102","discountPercent":16.8,"price":1.19,)"
    R"("priceWoTax":1.0530973451327434,"promoFrom":"2024-05-15","promoPrice":0.99,)"
    R"("promoPriceWoTax":0.876,"promoTo":"2024-05-21","taxPerc":13.0,"unitPrice":1.19}],)"
    R"("productDetails":{"countrySpecifications":{"breeding":[],"origin":["HR","SI"],)"
    R"("slaughter":[]},"distributors":[],)"
    R"("manufacturers":[{"countryCodes":["HR"],"name":"Dukat d.d."}],"packageSize":1.0,)"
    R"("picture":"https://cdn.example.net/p/3850104012345.jpg","productDescription":null,)"
    R"("productName":"Trajno mlijeko 2,8% m.m. \"Dukat\" 1 l","productType":"FOOD",)"
    R"("productUrl":null,"qualityStandard":["HR-EKO-01"],"unit":"l"},)"
    R"("productKey":"1-123-3850104012345","reportDate":"2024-05-17"},)"
    R"({"companyId":"2","ean":"","internalId":"77","prices":[)"
    R"({"branchId":"2-0001","discountPercent":123456789.125,"price":1e21,)"
    R"("priceWoTax":1.5e-7,"promoFrom":null,"promoPrice":-3.0,"promoPriceWoTax":-0.5,)"
    R"("promoTo":null,"taxPerc":0.00001,"unitPrice":1e16}],)"
    R"("productDetails":{"countrySpecifications":{"breeding":["IT"],"origin":[],)"
    R"("slaughter":[]},"distributors":[{"countryCodes":[],"name":"Distrib"}],)"
    R"("manufacturers":[{"countryCodes":["HR"],"name":"Solana Pag"}],"packageSize":0.5,)"
    R"("picture":null,"productDescription":"Fine\tsalt",)"
    "\"productName\":\"Sol morska\\n\xc5\xa1 \xc3\xa9 \xf0\x9f\x98\x80\",\"productType\":null,"
    R"("productUrl":"https://x.example/s?a=1&b=2","qualityStandard":[],"unit":"kg"},)"
    R"("productKey":"2-77-0","reportDate":"2024-05-17"}],)"
    R"("count":5231,"page":0,"size":2})";

TEST(ProductPriceEncode, RealisticPageRoundTripsToTheExactText) {
  // Not const, so the move below picks the rvalue encoder, which takes the strings out of the
  // page; nothing may read the page after that.
  auto page = decode_current_day_product_prices_page(kBody);
  ASSERT_TRUE(page.has_value()) << page.error().message << " at " << page.error().offset;
  EXPECT_EQ(json::to_json(to_json_value(std::move(*page))), kExpected);
}

TEST(ProductPriceEncode, EncodedTextDecodesToTheSamePage) {
  const auto page = decode_current_day_product_prices_page(kBody);
  ASSERT_TRUE(page.has_value());
  // The copying encoder is used here, which leaves the page whole for the comparison at the end.
  const auto again = decode_current_day_product_prices_page(json::to_json(to_json_value(*page)));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *page);
}

// The spaced body and the same body without whitespace (the form in which
// members are taken by the quick test) give one page; so does the written
// text, whose members come in byte order rather than the API's own.
TEST(ProductPriceEncode, CompactSpacedAndReorderedFormsDecodeAlike) {
  std::string compact;
  bool in_string = false;
  for (std::size_t i = 0; i < kBody.size(); ++i) {
    const char c = kBody[i];
    if (in_string) {
      compact += c;
      // An escape is copied as a pair, so the \" before Dukat does not end the string. Without
      // this the state would flip there, and the spaces in the rest of the name would be dropped.
      if (c == '\\') {
        compact += kBody[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c != ' ' && c != '\n') {
      compact += c;
      in_string = c == '"';
    }
  }
  // Guards the comparison: had nothing been removed, both decodes would read the same bytes and
  // prove nothing.
  ASSERT_LT(compact.size(), kBody.size());
  const auto spaced = decode_current_day_product_prices_page(kBody);
  const auto tight = decode_current_day_product_prices_page(compact);
  ASSERT_TRUE(spaced.has_value());
  ASSERT_TRUE(tight.has_value()) << tight.error().message << " at " << tight.error().offset;
  EXPECT_EQ(*tight, *spaced);
  std::string written;
  json::write_record(written, *tight);
  const auto reordered = decode_current_day_product_prices_page(written);
  ASSERT_TRUE(reordered.has_value());
  EXPECT_EQ(*reordered, *spaced);
}

// Every cut of a valid body short of its closing brace leaves an unfinished
// value, and every flipped byte gives either a failure or a page that still
// encodes; neither may crash.
TEST(ProductPriceDecode, CutAndCorruptedBodiesFailCleanly) {
  const std::string body(kBody);
  const std::size_t end = body.find_last_of('}') + 1;
  // Length 0 is included, so an empty body must fail too. The full length is left to the check
  // after the loop, which shows that the failures came from the cuts.
  for (std::size_t length = 0; length < end; ++length) {
    EXPECT_FALSE(decode_current_day_product_prices_page(body.substr(0, length)).has_value())
        << "cut at " << length;
  }
  EXPECT_TRUE(decode_current_day_product_prices_page(body.substr(0, end)).has_value());

  // The list holds a NUL of its own as its last byte, so the view takes its length from sizeof
  // less the terminator; built from the pointer alone it would stop before that byte.
  static constexpr char kReplacements[] = "\"\\{}[],:0-.eE nul\x80\xff\x00";
  for (std::size_t at = 0; at < end; at += 3) {
    for (char replacement : std::string_view(kReplacements, sizeof kReplacements - 1)) {
      std::string corrupted = body;
      corrupted[at] = replacement;
      auto page = decode_current_day_product_prices_page(corrupted);
      // Success is allowed, since a replacement may equal the byte already there or land
      // harmlessly inside a text. All that is asked then is that the page encodes to some text.
      if (page) {
        EXPECT_FALSE(json::to_json(to_json_value(std::move(*page))).empty());
      }
    }
  }
}

TEST(ProductPriceEncode, CopyingAndMovingEncodersAgree) {
  const auto decoded = decode_current_day_product_prices_page(kBody);
  ASSERT_TRUE(decoded.has_value());
  const CurrentDayProductPricesPage original = *decoded;
  // An lvalue selects the copying overload, so original can still be compared and then copied
  // again for the moving one.
  const json::JsonValue copied = to_json_value(original);
  EXPECT_EQ(original, *decoded) << "the copying encoder leaves the page unchanged";
  CurrentDayProductPricesPage movable = original;
  EXPECT_EQ(to_json_value(std::move(movable)), copied);
}

TEST(ProductPriceEncode, EmptyPageKeepsAnEmptyContentArray) {
  CurrentDayProductPricesPage page;
  // Only size is set: the other two numbers must start at zero, and the empty list must be written
  // as [], not as null.
  page.size = 20;
  EXPECT_EQ(json::to_json(to_json_value(page)), R"({"content":[],"count":0,"page":0,"size":20})");
  std::string text;
  json::write_record(text, page);
  EXPECT_EQ(text, R"({"content":[],"count":0,"page":0,"size":20})");
}

TEST(ProductPriceEncode, DirectWriterGivesTheTextOfTheJsonValue) {
  const auto page = decode_current_day_product_prices_page(kBody);
  ASSERT_TRUE(page.has_value());
  // The text already there must survive, because write_record appends to the string it is given.
  std::string text = "prefix:";
  json::write_record(text, *page);
  EXPECT_EQ(text, "prefix:" + std::string(kExpected)) << "appends to what is there";
}

}  // namespace
}  // namespace valmora::product_api
