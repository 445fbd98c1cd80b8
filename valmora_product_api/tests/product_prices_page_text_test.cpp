// A page read straight into its text, item by item as the body arrives, must
// give the bytes that decoding the whole body and writing the page give, or
// fail where decoding fails, wherever the body is cut.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/blank_spaced_json.hpp"
#include "pages/price_page_generator.hpp"
#include "pruned_page_text.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price.hpp"
#include "valmora/product_api/domain/product_price_item_fields.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"

namespace valmora::product_api {
namespace {

// Runs many small price page bodies, sound and broken, through the piecewise page reader and
// checks its text against slower ways of getting the same result. The hand-made lists and the
// fuzzers' files supply named bodies, and read_text cuts each into pieces, feeds them in order to
// a new reader and takes the verdict from finish. The expected text comes from decoding the whole
// body and writing it, from the compact form of the same body, or from pruning the decoded page.
// No body is marked good or bad, so the reference decides whether a read must succeed.
struct BodyCase {
  std::string name;
  std::string body;
};

// A page of one item whose prices are `prices`.
std::string page_with_prices(std::string_view prices) {
  // The prices go in unchecked, so the argument must bring its own brackets; the tail then closes
  // the item, the content list and the page.
  return std::string(R"({"page":0,"size":1,"count":1,"content":[{"productKey":"k","ean":"e",)"
                     R"("internalId":"i","companyId":"c","reportDate":"d","productDetails":)"
                     R"({"productName":"n","countrySpecifications":{}},"prices":)") +
         std::string(prices) + "}]}";
}

std::vector<BodyCase> body_cases() {
  test_support::PricePageGenerator pages;
  // Several broken bodies are cut out of this one-item page. For the refused number, the text is
  // kept up to and including the 8 characters of "price": and then "01" replaces everything before
  // the next comma, a leading zero that JSON does not allow. The bad second item goes in at the
  // last closing bracket of the page.
  const std::string item = pages.page_of_items(1);
  return {
      {"names that start others', in changing orders",
       page_with_prices(
           R"([{"branchId":"b1","price":1,"priceWoTax":2,"promoPrice":3,"promoPriceWoTax":4},)"
           R"({"priceWoTax":2,"price":1,"promoPriceWoTax":4,"promoPrice":3,"branchId":"b2"},)"
           R"({"branchId":"b3","promoPrice":5},{"promoPrice":6,"branchId":"b4"}])")},
      {"unknown members named like known ones",
       page_with_prices(R"([{"branchId":"b","pric":0,"price":1,"prices":[1],)"
                        R"("promoPriceWoTaxes":{"a":null},"priceWoTax":2,"branchid":"c"}])")},
      {"positional prices among objects",
       page_with_prices(R"([["b",1,2,25,4,null,null,null,null,null],{"branchId":"c"}])")},
      {"a duplicate price", page_with_prices(R"([{"branchId":"b","price":1,"price":1}])")},
      {"a duplicate first member",
       page_with_prices(R"([{"branchId":"a"},{"branchId":"b","price":1,"branchId":"b"}])")},
      {"a price without its branch", page_with_prices(R"([{"branchId":"a"},{"price":1}])")},
      {"no items", pages.page_of_items(0)},
      {"one item", item},
      {"twenty items", pages.page_of_items(20)},
      {"small items, unknown members, escapes", pages.small_item_page_of_bytes(40000)},
      {"items before the counts",
       R"({"content":[{"productKey":"k","ean":"e","internalId":"i","companyId":"c",)"
       R"("reportDate":"d","productDetails":{"productName":"n","countrySpecifications":{}}}],)"
       R"("count":1,"size":1,"page":0})"},
      {"prices with awkward numbers and strings",
       R"({"page":0,"size":2,"count":2,"content":[{"productKey":"k","ean":"e","internalId":"i",)"
       R"("companyId":"c","reportDate":"d","productDetails":{"productName":"\u010cokolada",)"
       R"("unit":"kg","packageSize":5.00,"countrySpecifications":{}},"prices":[)"
       R"({"branchId":"b1","price":-0,"priceWoTax":100.10,"taxPerc":0.000010,"unitPrice":1E2,)"
       R"("promoPrice":12345678901234567,"promoPriceWoTax":0.000001,"promoFrom":"a\"b",)"
       R"("promoTo":"\/","discountPercent": 29.55 },)"
       R"({"branchId":"b\u0032","price":0.0,"priceWoTax":-0.0,"taxPerc":123456789012345,)"
       R"("unitPrice":0.0000100,"promoPrice": null ,"promoPriceWoTax":1.50000000000000000000,)"
       "\"promoFrom\":\"\xc5\xa1\",\"promoTo\":\"\x7f\",\"discountPercent\":null}]}]}"},
      {"a number the grammar refuses", item.substr(0, item.find("\"price\":") + 8) + "01" +
                                           item.substr(item.find(',', item.find("\"price\":")))},
      {"positional page", R"([0, 2, 2, []])"},
      {"blanks everywhere",
       " {\n \"page\" : 0 , \"size\" : 0 , \"count\" : 0 , \"content\" : [ ] } \n"},
      {"cut short", item.substr(0, item.size() / 2)},
      {"text after the page", item + "x"},
      {"content missing", R"({"page":0,"size":0,"count":0})"},
      {"content null", R"({"page":0,"size":0,"count":0,"content":null})"},
      {"an item of the wrong kind", R"({"page":0,"size":0,"count":0,"content":[7]})"},
      {"a bad item after good ones", item.substr(0, item.rfind(']')) + R"(,{"productKey":1}]})"},
      {"empty body", ""},
  };
}

// The bodies that the price page fuzzers start from and the ones they once
// failed on; a pieces fuzzer input begins with the byte that seeds its cuts.
std::vector<BodyCase> fuzz_body_cases() {
  const std::filesystem::path fuzz_dir = VALMORA_PRODUCT_API_FUZZ_DIR;
  std::vector<BodyCase> cases;
  // Two kinds times two fuzzers make four directories. All of them must exist, because
  // directory_iterator throws on a missing one.
  for (const char* kind : {"corpus", "regressions"}) {
    for (const auto& [fuzzer, seeded] :
         {std::pair{"price_page_fuzzer", false}, std::pair{"price_page_pieces_fuzzer", true}}) {
      const std::filesystem::path dir = fuzz_dir / kind / fuzzer;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Dot files, such as a .gitkeep that holds an empty directory in place, are not bodies.
        if (entry.path().filename().string().starts_with(".")) continue;
        // Binary mode keeps the bytes as stored, with no newline translation on any platform.
        std::ifstream file(entry.path(), std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Only the pieces fuzzer's files lose a byte, so a file of one byte becomes the empty
        // body. The cuts used here are the tests' own.
        if (seeded && !body.empty()) body.erase(0, 1);
        cases.push_back({entry.path().filename().string(), std::move(body)});
      }
    }
  }
  // Without this check, empty directories would quietly leave the tests with the hand-made bodies
  // alone. It fails only if all four give nothing, and it is an EXPECT because a gtest ASSERT
  // cannot be used in a function that returns a value.
  EXPECT_FALSE(cases.empty()) << fuzz_dir;
  return cases;
}

// The hand-made bodies and the fuzzers' ones.
std::vector<BodyCase> all_body_cases() {
  std::vector<BodyCase> cases = body_cases();
  for (BodyCase& body_case : fuzz_body_cases()) cases.push_back(std::move(body_case));
  return cases;
}

// The body in pieces of `piece_size` bytes (0: whole).
Result<CurrentDayProductPricesPageText, json::JsonError> read_text(
    std::string_view body, std::size_t piece_size,
    std::optional<json::MemberSelection> item_fields = std::nullopt) {
  CurrentDayProductPricesPageTextReader reader(std::move(item_fields));
  // One more than the length makes the loop run once with the whole body. An empty body gives no
  // read at all, just finish.
  if (piece_size == 0) piece_size = body.size() + 1;
  // substr shortens the last piece: 10 bytes in pieces of 7 are read as 7 and then 3. Reading goes
  // on after a piece that holds an error, since failure is asked for only at the end.
  for (std::size_t at = 0; at < body.size(); at += piece_size) {
    reader.read(body.substr(at, piece_size));
  }
  return reader.finish();
}

TEST(CurrentDayProductPricesPageTextTest, GivesTheTextOfTheDecodedPageWhereverTheBodyIsCut) {
  for (const BodyCase& body_case : all_body_cases()) {
    const auto decoded = decode_current_day_product_prices_page(body_case.body);
    std::string expected;
    // For a refused body this stays empty and is never compared; only the failure itself must
    // match.
    if (decoded) json::write_record(expected, *decoded);
    // Pieces of one byte put a cut at every position, including inside names, numbers, escapes and
    // multi-byte characters.
    for (const std::size_t piece_size :
         {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4096}, std::size_t{0}}) {
      SCOPED_TRACE(std::string(body_case.name) + ", pieces of " + std::to_string(piece_size));
      const auto text = read_text(body_case.body, piece_size);
      ASSERT_EQ(text.has_value(), decoded.has_value());
      if (text) {
        EXPECT_EQ(text->joined(), expected);
      }
    }
  }
}

// With blanks around every token, no member is taken as the run of its
// compact text: each name is read whole. Both ways give the same text, or
// both fail, wherever the body is cut.
TEST(CurrentDayProductPricesPageTextTest, CompactAndBlankSpacedBodiesGiveTheSameText) {
  std::vector<BodyCase> cases = body_cases();
  cases.push_back({"a page of the generator", test_support::PricePageGenerator().page_of_items(3)});
  for (const BodyCase& body_case : cases) {
    // The reference here is the reader itself on the uncut compact body, not the decoder.
    const auto compact = read_text(body_case.body, 0);
    const std::string spaced = test_support::blank_spaced_json(body_case.body);
    for (const std::size_t piece_size : {std::size_t{1}, std::size_t{7}, std::size_t{0}}) {
      SCOPED_TRACE(std::string(body_case.name) + ", blank spaced, pieces of " +
                   std::to_string(piece_size));
      const auto text = read_text(spaced, piece_size);
      ASSERT_EQ(text.has_value(), compact.has_value());
      if (text) {
        EXPECT_EQ(text->joined(), compact->joined());
      } else {
        // The messages must match too, so they cannot depend on byte positions, which the added
        // blanks shift.
        EXPECT_EQ(text.error().message, compact.error().message);
      }
    }
  }
}

TEST(CurrentDayProductPricesPageTextTest, ALargePageComesInPiecesThatJoinToItsText) {
  // The body asked for is 10 MiB, about 640 reads of 16384 bytes.
  const std::string body = test_support::PricePageGenerator().page_of_bytes(10 << 20);
  const auto text = read_text(body, 16384);
  ASSERT_TRUE(text.has_value());
  // With a single piece, joining would prove nothing. These are pieces of the output, not the ones
  // the body was cut into.
  EXPECT_GT(text->pieces.size(), 3U);
  const auto decoded = decode_current_day_product_prices_page(body);
  ASSERT_TRUE(decoded.has_value());
  std::string expected;
  json::write_record(expected, *decoded);
  EXPECT_EQ(text->size(), expected.size());
  EXPECT_EQ(text->joined(), expected);
}

// Given item fields, each item's text keeps only the members they name, as
// pruning the whole page's text would; the same bodies fail, wherever they
// are cut.
TEST(CurrentDayProductPricesPageTextTest, KeepsTheItemFieldsWhereverTheBodyIsCut) {
  // The third list overlaps and repeats itself: "prices" already covers "prices.price", and
  // "productKey" comes twice. The last one takes a whole object beside a single member of the
  // price entries.
  const std::vector<std::vector<std::string>> path_lists = {
      {"ean", "productDetails.productName", "prices.price", "prices.promoPrice"},
      {"productDetails.manufacturers.name", "productDetails.countrySpecifications.origin",
       "reportDate"},
      {"prices", "prices.price", "productKey", "productKey"},
      {"prices.promoFrom", "productDetails"},
  };
  for (const std::vector<std::string>& paths : path_lists) {
    const auto item_fields = select_item_fields(paths);
    ASSERT_TRUE(item_fields.has_value()) << paths.front();
    for (const BodyCase& body_case : all_body_cases()) {
      const auto decoded = decode_current_day_product_prices_page(body_case.body);
      // Pruning starts from the paths, not from the selection made of them, so a wrong selection
      // shows up as a difference.
      const std::string expected = decoded ? pruned_page_text(*decoded, paths) : "";
      for (const std::size_t piece_size : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(std::string(body_case.name) + ", " + paths.front() + ", pieces of " +
                     std::to_string(piece_size));
        // The selection is copied for each read, because read_text moves its argument into the
        // reader.
        const auto text = read_text(body_case.body, piece_size, *item_fields);
        // Leaving a member out does not excuse its errors: the second list names nothing in
        // prices, yet a body refused for its price must still fail.
        ASSERT_EQ(text.has_value(), decoded.has_value());
        if (text) {
          EXPECT_EQ(text->joined(), expected);
          // The item count does not depend on which members are kept.
          EXPECT_EQ(text->items, decoded->content.size());
        }
      }
    }
  }
}

TEST(CurrentDayProductPricesPageTextTest, ItemFieldsRefuseAPathThatNamesNoMember) {
  // In turn: a member of the price entries without its parent, an unknown member, a step below a
  // plain text, the C++ field name instead of branchId, and wrong letter case.
  for (const std::string path : {"price", "prices.cost", "productDetails.productName.x",
                                 "prices.branch_id", "productdetails"}) {
    const auto refused = select_item_fields(std::vector<std::string>{"ean", path});
    ASSERT_FALSE(refused.has_value()) << path;
    // The valid "ean" stands first, so the error must pick out the path at fault and not simply
    // the first one.
    EXPECT_EQ(refused.error(), path);
  }
}

}  // namespace
}  // namespace valmora::product_api
