/*
 * Checks which bodies decode to a page, which values come out, and that reading a body in pieces
 * ends as reading it whole does. Helpers build bodies as text from small valid records. Each test
 * hands a list of cases to run, which decodes the body whole, reads it again through the page text
 * reader at several piece sizes and compares the two, then compares the outcome with the case's
 * expectation and calls its check. For a body that must fail only the failure is asserted, not the
 * error's text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/product_api/domain/product_price.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"

namespace valmora::product_api {
namespace {

using Page = CurrentDayProductPricesPage;

// Bodies are built from the smallest valid records, with single members
// replaced, added or removed, so each case shows one rule.
using Members = std::vector<std::pair<std::string, std::string>>;

// Joins the members into one JSON object. Values go in as raw JSON and names unescaped, so the
// caller brings the quotes of a text value and can put broken JSON in on purpose. No members give
// {}.
std::string object(const Members& members) {
  std::string text = "{";
  for (const auto& [name, value] : members) {
    // A text longer than the opening brace already holds a member, so a comma is due.
    if (text.size() > 1) text += ',';
    text += '"' + name + "\":" + value;
  }
  return text + "}";
}

// Gives a copy with the member's value replaced, or with the member added at the end when the name
// is new. It never adds a name a second time, so cases that need a duplicate carry it inside
// another value: the value 2,"price":3 for x is written as "x":2,"price":3.
Members with(Members members, const std::string& name, const std::string& value) {
  for (auto& member : members) {
    if (member.first == name) {
      member.second = value;
      return members;
    }
  }
  members.emplace_back(name, value);
  return members;
}

// Gives a copy with the member removed. A name that is not there changes nothing, so a misspelt
// one would leave the body valid and the case would fail.
Members without(Members members, const std::string& name) {
  std::erase_if(members, [&](const auto& member) { return member.first == name; });
  return members;
}

// branchId is the one member a price must have.
const Members kPrice = {{"branchId", "\"b1\""}};
const Members kCompany = {{"name", "\"Dairy Co\""}};
// countrySpecifications has to be present, but none of its lists has to be, so an empty object is
// enough.
const Members kDetails = {{"productName", "\"Milk\""}, {"countrySpecifications", "{}"}};

// Takes the details as finished JSON text, so that a case can put null, a string or an array in
// their place. prices is not among the members, because an item is valid without it.
Members item_members(const std::string& details = object(kDetails)) {
  return {{"productKey", "\"k1\""}, {"ean", "\"3850000000001\""},     {"internalId", "\"i1\""},
          {"companyId", "\"c1\""},  {"reportDate", "\"2024-05-17\""}, {"productDetails", details}};
}

// The count stays 1 whatever the content holds; decoding does not compare the two, as a case in
// PageMembers shows.
Members page_members(const std::string& content) {
  return {{"page", "0"}, {"size", "20"}, {"count", "1"}, {"content", content}};
}

// Puts exactly one item into the page, which is what only_item relies on.
std::string page_with_item(const Members& item) {
  return object(page_members(concat({"[", object(item), "]"})));
}
std::string page_with_details(const Members& details) {
  return page_with_item(item_members(object(details)));
}
// item_members has no prices, so with adds the list as the last member.
std::string page_with_price(const Members& price) {
  return page_with_item(with(item_members(), "prices", concat({"[", object(price), "]"})));
}
// Takes raw text where its neighbours take Members, so that null and the positional forms can be
// given as well.
std::string page_with_company(const std::string& company) {
  return page_with_details(with(kDetails, "manufacturers", "[" + company + "]"));
}

// Leaves everything but the branch id unset. Comparing a decoded price with it therefore also
// proves that the other members are absent.
ProductBranchPrice price_at(std::string branch_id) {
  ProductBranchPrice price;
  price.branch_id = std::move(branch_id);
  return price;
}

// An aggregate, so that a case can be written as a brace list and may stop after valid.
struct DecodeCase {
  std::string name;
  std::string body;
  bool valid;
  // Checks the decoded page of a valid case; may be empty.
  std::function<void(const Page&)> check = {};
};

// The page read into its text as its body arrives, in pieces of
// `piece_size` bytes.
Result<CurrentDayProductPricesPageText, json::JsonError> read_in_pieces(std::string_view body,
                                                                        std::size_t piece_size) {
  // Built without a selection of item fields, so the text holds every member and can be compared
  // with what write_record gives.
  CurrentDayProductPricesPageTextReader reader;
  // substr shortens the last piece to what is left. An empty body skips the loop and goes straight
  // to finish, which must then fail.
  for (std::size_t at = 0; at < body.size(); at += piece_size) {
    reader.read(body.substr(at, piece_size));
  }
  // read returns nothing, so a fault met in an earlier piece can only be seen here.
  return reader.finish();
}

// Reading a body in pieces, wherever they are cut (inside a number, a
// literal, a name, an escape or a multi-byte character, between tokens),
// ends as decoding it whole does: the text that writing the page gives, or
// a failure.
void expect_same_in_pieces(const DecodeCase& c, const Result<Page, json::JsonError>& whole) {
  // Stays empty when the whole decode failed; it is compared only if both ways gave a page.
  std::string written;
  if (whole) json::write_record(written, *whole);
  // Size 1 cuts between all bytes, sizes 2, 3 and 7 move the cuts to different places within the
  // tokens, and 64 lets one piece hold several tokens. The last size exceeds the body, so it
  // arrives in one read; the + 1 also keeps the step above zero for an empty body.
  for (const std::size_t piece_size : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                       std::size_t{7}, std::size_t{64}, c.body.size() + 1}) {
    const auto read = read_in_pieces(c.body, piece_size);
    // This check fails when just one of the two ways succeeded, and that may be this one, so
    // error() is called only if read holds an error.
    EXPECT_EQ(read.has_value(), whole.has_value())
        << c.name << " in pieces of " << piece_size
        << (read ? std::string() : "\nerror: " + read.error().message);
    if (read && whole) {
      EXPECT_EQ(read->joined(), written) << c.name << " in pieces of " << piece_size;
    }
  }
}

// The checks here are EXPECTs, so a case that fails does not keep the later ones from running.
void run(const std::vector<DecodeCase>& cases) {
  for (const auto& c : cases) {
    const auto decoded = decode_current_day_product_prices_page(c.body);
    expect_same_in_pieces(c, decoded);
    // The message shows at most 300 bytes of the body, since some cases are millions of bytes
    // long.
    EXPECT_EQ(decoded.has_value(), c.valid)
        << c.name << "\nbody: " << c.body.substr(0, 300)
        << (decoded ? std::string() : "\nerror: " + decoded.error().message);
    // A case without a check holds an empty std::function, which tests as false here and would
    // throw if it were called.
    if (decoded && c.valid && c.check) {
      SCOPED_TRACE(c.name);
      c.check(*decoded);
    }
  }
}

// Gives the page's single item, as a reference that lives no longer than the page. ASSERT cannot
// be used in a function that returns a value, so a wrong count is only recorded; at then throws on
// an empty list, where indexing would read out of bounds.
const CurrentDayProductPriceItem& only_item(const Page& page) {
  EXPECT_EQ(page.content.size(), 1u);
  return page.content.at(0);
}
const ProductBranchPrice& only_price(const Page& page) {
  EXPECT_EQ(only_item(page).prices.size(), 1u);
  return only_item(page).prices.at(0);
}

// The page's numbers are unsigned 64-bit integers: 18446744073709551615 (2^64 - 1) is accepted and
// one more is not. 1.0 and 1e2 are refused although their values are whole, because the notation
// counts. The four members are required, and repeating a known one fails even with an equal value.
// Unknown members are skipped and may repeat; Page is one of them, as names are compared by case.
TEST(ProductPriceDecode, PageMembers) {
  run({
      {"empty content", object(page_members("[]")), true,
       [](const Page& p) {
         EXPECT_EQ(p.page, 0u);
         EXPECT_EQ(p.size, 20u);
         EXPECT_EQ(p.count, 1u);
         EXPECT_TRUE(p.content.empty());
       }},
      {"largest page number", object(with(page_members("[]"), "count", "18446744073709551615")),
       true, [](const Page& p) { EXPECT_EQ(p.count, 18446744073709551615u); }},
      {"numbers not compared with content", object(with(page_members("[]"), "count", "99")), true},
      {"page missing", object(without(page_members("[]"), "page")), false},
      {"size missing", object(without(page_members("[]"), "size")), false},
      {"count missing", object(without(page_members("[]"), "count")), false},
      {"content missing", object(without(page_members("[]"), "content")), false},
      {"page null", object(with(page_members("[]"), "page", "null")), false},
      {"content null", object(page_members("null")), false},
      {"page 1.0", object(with(page_members("[]"), "page", "1.0")), false},
      {"page 1e2", object(with(page_members("[]"), "page", "1e2")), false},
      {"page -1", object(with(page_members("[]"), "page", "-1")), false},
      {"page beyond 64 bits", object(with(page_members("[]"), "page", "18446744073709551616")),
       false},
      {"page as a string", object(with(page_members("[]"), "page", "\"1\"")), false},
      {"content an object", object(page_members("{}")), false},
      {"page given twice", R"({"page":1,"size":20,"count":0,"content":[],"page":1})", false},
      {"content given twice", R"({"page":1,"size":20,"count":0,"content":[],"content":[]})", false},
      {"unknown member given twice is skipped",
       R"({"x":1,"page":1,"size":20,"count":0,"content":[],"x":{"y":[null]}})", true},
      {"member names are case-sensitive", R"({"Page":1,"page":1,"size":20,"count":0,"content":[]})",
       true},
  });
}

// ean stands for the rules of a required text: it may be empty, but not missing, null, a number or
// given twice. Its duplicate is carried in by the value of prices, written as
// "prices":[],"ean":"2". prices itself may be left out or empty but not null. reportDate is kept
// as text and not read as a date, so x passes.
TEST(ProductPriceDecode, ItemMembers) {
  run({
      {"minimal item", page_with_item(item_members()), true,
       [](const Page& p) {
         const auto& item = only_item(p);
         EXPECT_EQ(item.product_key, "k1");
         EXPECT_EQ(item.ean, "3850000000001");
         EXPECT_EQ(item.internal_id, "i1");
         EXPECT_EQ(item.company_id, "c1");
         EXPECT_EQ(item.report_date, "2024-05-17");
         EXPECT_TRUE(item.prices.empty());
       }},
      {"empty strings", page_with_item(with(item_members(), "ean", "\"\"")), true,
       [](const Page& p) { EXPECT_EQ(only_item(p).ean, ""); }},
      {"ean missing", page_with_item(without(item_members(), "ean")), false},
      {"ean null", page_with_item(with(item_members(), "ean", "null")), false},
      {"ean a number", page_with_item(with(item_members(), "ean", "3850000000001")), false},
      {"productKey missing", page_with_item(without(item_members(), "productKey")), false},
      {"internalId missing", page_with_item(without(item_members(), "internalId")), false},
      {"companyId missing", page_with_item(without(item_members(), "companyId")), false},
      {"reportDate missing", page_with_item(without(item_members(), "reportDate")), false},
      {"reportDate is never parsed", page_with_item(with(item_members(), "reportDate", "\"x\"")),
       true},
      {"productDetails missing", page_with_item(without(item_members(), "productDetails")), false},
      {"productDetails null", page_with_item(item_members("null")), false},
      {"productDetails a string", page_with_item(item_members("\"Milk\"")), false},
      {"prices null", page_with_item(with(item_members(), "prices", "null")), false},
      {"prices empty", page_with_item(with(item_members(), "prices", "[]")), true},
      {"prices element null", page_with_item(with(item_members(), "prices", "[null]")), false},
      {"ean given twice", page_with_item(with(item_members(), "prices", "[],\"ean\":\"2\"")),
       false},
      {"item null", object(page_members("[null]")), false},
      {"two items keep their order",
       object(page_members(concat({"[", object(with(item_members(), "ean", "\"1\"")), ",",
                                   object(with(item_members(), "ean", "\"2\"")), "]"}))),
       true,
       [](const Page& p) {
         // ASSERT leaves the check here if an item is lost, since content[1] would then be out of
         // bounds.
         ASSERT_EQ(p.content.size(), 2u);
         EXPECT_EQ(p.content[0].ean, "1");
         EXPECT_EQ(p.content[1].ean, "2");
       }},
  });
}

// An optional member may be left out or null, and both give an empty optional. A list may be left
// out, which gives an empty vector, but null in its place or among its texts fails. packageSize
// takes only a JSON number or null, so "1" in quotes and true are refused.
TEST(ProductPriceDecode, DetailsMembers) {
  run({
      {"optionals left out are absent, lists empty", page_with_details(kDetails), true,
       [](const Page& p) {
         const auto& d = only_item(p).product_details;
         EXPECT_EQ(d.product_name, "Milk");
         // An optional converts to whether it holds a value, so the whole expression is true as
         // soon as one of the six is present.
         EXPECT_FALSE(d.product_type || d.product_description || d.unit || d.package_size ||
                      d.picture || d.product_url);
         EXPECT_TRUE(d.quality_standard.empty() && d.manufacturers.empty() &&
                     d.distributors.empty());
         EXPECT_EQ(d.country_specifications, CountrySpecifications{});
       }},
      {"optionals null are absent",
       page_with_details(with(
           with(with(with(with(with(kDetails, "productType", "null"), "productDescription", "null"),
                          "unit", "null"),
                     "packageSize", "null"),
                "picture", "null"),
           "productUrl", "null")),
       true,
       [](const Page& p) {
         const auto& d = only_item(p).product_details;
         // null has to give the same outcome as leaving the six members out.
         EXPECT_FALSE(d.product_type || d.product_description || d.unit || d.package_size ||
                      d.picture || d.product_url);
       }},
      {"every member present",
       page_with_details(Members{{"productType", "\"FOOD\""},
                                 {"productName", "\"Milk\""},
                                 {"productDescription", "\"UHT\""},
                                 {"unit", "\"l\""},
                                 {"packageSize", "1"},
                                 {"qualityStandard", "[\"BIO\",\"\"]"},
                                 {"picture", "\"p.jpg\""},
                                 {"manufacturers", concat({"[", object(kCompany), "]"})},
                                 {"distributors", "[]"},
                                 {"countrySpecifications", "{\"origin\":[\"HR\"]}"},
                                 {"productUrl", "\"https://x/1\""}}),
       true,
       [](const Page& p) {
         const auto& d = only_item(p).product_details;
         // An empty optional never equals a plain value, so these comparisons also check that the
         // member is present.
         EXPECT_EQ(d.product_type, "FOOD");
         EXPECT_EQ(d.product_description, "UHT");
         EXPECT_EQ(d.unit, "l");
         EXPECT_EQ(d.package_size, 1.0);
         // The empty text counts as an element and must not be dropped.
         EXPECT_EQ(d.quality_standard, (std::vector<std::string>{"BIO", ""}));
         EXPECT_EQ(d.picture, "p.jpg");
         // The company came without countryCodes, hence the empty list as its second field.
         EXPECT_EQ(d.manufacturers, (std::vector<ProductCompany>{{"Dairy Co", {}}}));
         EXPECT_EQ(d.country_specifications.origin, std::vector<std::string>{"HR"});
         EXPECT_EQ(d.product_url, "https://x/1");
       }},
      {"productName missing", page_with_details(without(kDetails, "productName")), false},
      {"productName null", page_with_details(with(kDetails, "productName", "null")), false},
      {"productType a number", page_with_details(with(kDetails, "productType", "1")), false},
      {"packageSize in quotes", page_with_details(with(kDetails, "packageSize", "\"1\"")), false},
      {"packageSize a boolean", page_with_details(with(kDetails, "packageSize", "true")), false},
      {"qualityStandard null", page_with_details(with(kDetails, "qualityStandard", "null")), false},
      {"qualityStandard holding a number",
       page_with_details(with(kDetails, "qualityStandard", "[1]")), false},
      {"qualityStandard holding null",
       page_with_details(with(kDetails, "qualityStandard", "[null]")), false},
      {"manufacturers null", page_with_details(with(kDetails, "manufacturers", "null")), false},
      {"distributors null", page_with_details(with(kDetails, "distributors", "null")), false},
      {"countrySpecifications missing",
       page_with_details(without(kDetails, "countrySpecifications")), false},
      {"countrySpecifications null",
       page_with_details(with(kDetails, "countrySpecifications", "null")), false},
      {"country list null",
       page_with_details(with(kDetails, "countrySpecifications", "{\"breeding\":null}")), false},
      {"country list given twice",
       page_with_details(with(kDetails, "countrySpecifications", "{\"origin\":[],\"origin\":[]}")),
       false},
      {"company without countryCodes", page_with_company(object(kCompany)), true},
      {"company countryCodes null",
       page_with_company(object(with(kCompany, "countryCodes", "null"))), false},
      {"company name missing", page_with_company("{\"countryCodes\":[]}"), false},
      {"company null", page_with_company("null"), false},
  });
}

// A price's numbers become doubles however they are written: 3 gives 3.0, and an integer too large
// for 64 bits still decodes, unlike in the page's own numbers. 1e400 is beyond the largest double,
// about 1.8e308, and fails instead of becoming infinity. The promo dates are plain text, so soon
// is accepted.
TEST(ProductPriceDecode, BranchPriceMembers) {
  run({
      {"only branchId", page_with_price(kPrice), true,
       [](const Page& p) { EXPECT_EQ(only_price(p), price_at("b1")); }},
      {"integer price is a double", page_with_price(with(kPrice, "price", "3")), true,
       [](const Page& p) { EXPECT_EQ(only_price(p).price, 3.0); }},
      {"fraction and negative prices",
       page_with_price(with(with(kPrice, "price", "1.50"), "promoPrice", "-0.25")), true,
       [](const Page& p) {
         // 1.5 and -0.25 have exact binary forms, so comparing for equality is sound.
         EXPECT_EQ(only_price(p).price, 1.5);
         EXPECT_EQ(only_price(p).promo_price, -0.25);
       }},
      {"integer beyond 64 bits is a double",
       page_with_price(with(kPrice, "taxPerc", "18446744073709551616")), true,
       [](const Page& p) { EXPECT_EQ(only_price(p).tax_perc, 18446744073709551616.0); }},
      {"every member null but branchId",
       page_with_price(Members{{"branchId", "\"b1\""},
                               {"price", "null"},
                               {"priceWoTax", "null"},
                               {"taxPerc", "null"},
                               {"unitPrice", "null"},
                               {"promoPrice", "null"},
                               {"promoPriceWoTax", "null"},
                               {"promoFrom", "null"},
                               {"promoTo", "null"},
                               {"discountPercent", "null"}}),
       true, [](const Page& p) { EXPECT_EQ(only_price(p), price_at("b1")); }},
      {"promo dates are text",
       page_with_price(with(with(kPrice, "promoFrom", "\"2024-05-01\""), "promoTo", "\"soon\"")),
       true,
       [](const Page& p) {
         EXPECT_EQ(only_price(p).promo_from, "2024-05-01");
         EXPECT_EQ(only_price(p).promo_to, "soon");
       }},
      {"branchId missing", page_with_price({{"price", "1"}}), false},
      {"branchId a number", page_with_price(with(kPrice, "branchId", "1")), false},
      {"price in quotes", page_with_price(with(kPrice, "price", "\"3\"")), false},
      {"price an array", page_with_price(with(kPrice, "price", "[3]")), false},
      {"price beyond double range", page_with_price(with(kPrice, "price", "1e400")), false},
      {"promoFrom a number", page_with_price(with(kPrice, "promoFrom", "20240501")), false},
      {"price given twice", page_with_price(with(with(kPrice, "price", "1"), "x", "2,\"price\":3")),
       false},
  });
}

// Records may also come as arrays of their field values in a fixed order, so here the length
// matters. An array may end early only if everything it leaves out is a list that may be omitted:
// an item may stop before prices, a company after its name, the country lists after none, one or
// two. The page's content may not be left out. An optional value needs null to hold its place, so
// details of ten values, without productUrl, fail, as does a price of nine, without
// discountPercent.
TEST(ProductPriceDecode, PositionalForms) {
  // An item of six values, without prices. The sixth is in object form, which shows that the two
  // forms can be mixed. Cases that need more values drop the closing bracket with substr and
  // append to the rest.
  const std::string item6 =
      R"(["k1","e1","i1","c1","2024-05-17",{"productName":"Milk","countrySpecifications":{}}])";
  // The eighth value is the list of manufacturers; its one company is positional too, a name
  // followed by its country codes.
  const std::string details11 =
      R"([null,"Milk",null,"l",0.5,[],null,[["Dairy Co",["HR"]]],[],[],null])";
  // The position alone gives a value its meaning: 25 in fourth place is taxPerc, the date in
  // eighth place is promoFrom and 10 in tenth place is discountPercent.
  const std::string price10 = R"(["b1",1.99,null,25,null,null,null,"2024-05-01",null,10])";
  run({
      {"page as an array", R"([1,20,0,[]])", true,
       [](const Page& p) {
         EXPECT_EQ(p.page, 1u);
         EXPECT_EQ(p.size, 20u);
       }},
      {"page array without content", R"([1,20,0])", false},
      {"page array too long", R"([1,20,0,[],1])", false},
      {"page array with content null", R"([1,20,0,null])", false},
      {"item of six leaves prices empty", "[1,20,1,[" + item6 + "]]", true,
       [](const Page& p) {
         EXPECT_EQ(only_item(p).ean, "e1");
         EXPECT_TRUE(only_item(p).prices.empty());
       }},
      {"item of seven", "[1,20,1,[" + item6.substr(0, item6.size() - 1) + ",[" + price10 + "]]]]",
       true,
       [](const Page& p) {
         const auto& price = only_price(p);
         EXPECT_EQ(price.branch_id, "b1");
         // 1.99 has no exact double, so equality holds only if the decoder picks the nearest one,
         // as the literal does.
         EXPECT_EQ(price.price, 1.99);
         EXPECT_FALSE(price.price_wo_tax);
         EXPECT_EQ(price.tax_perc, 25.0);
         EXPECT_EQ(price.promo_from, "2024-05-01");
         EXPECT_EQ(price.discount_percent, 10.0);
       }},
      {"item of five", R"([1,20,1,[["k1","e1","i1","c1","2024-05-17"]]])", false},
      {"item of eight", "[1,20,1,[" + item6.substr(0, item6.size() - 1) + ",[],1]]]", false},
      {"details of eleven", page_with_item(item_members(details11)), true,
       [](const Page& p) {
         const auto& d = only_item(p).product_details;
         EXPECT_EQ(d.product_name, "Milk");
         EXPECT_FALSE(d.product_type);
         EXPECT_EQ(d.unit, "l");
         EXPECT_EQ(d.package_size, 0.5);
         EXPECT_EQ(d.manufacturers, (std::vector<ProductCompany>{{"Dairy Co", {"HR"}}}));
       }},
      {"details of ten",
       page_with_item(item_members(R"([null,"Milk",null,"l",0.5,[],null,[],[],[]])")), false},
      {"details leaving out a trailing list and what follows",
       page_with_item(item_members(R"([null,"Milk",null,"l",0.5,[],null,[],[]])")), false},
      {"details of twelve",
       page_with_item(item_members(R"([null,"Milk",null,"l",0.5,[],null,[],[],[],null,1])")),
       false},
      {"price of nine",
       page_with_item(with(item_members(), "prices", R"([["b1",1,1,1,1,1,1,null,null]])")), false},
      {"price of eleven",
       page_with_item(with(item_members(), "prices", R"([["b1",1,1,1,1,1,1,null,null,1,1]])")),
       false},
      {"company of one", page_with_company(R"(["Dairy Co"])"), true},
      {"company of none", page_with_company("[]"), false},
      {"company of three", page_with_company(R"(["Dairy Co",[],1])"), false},
      {"company with null country list", page_with_company(R"(["Dairy Co",null])"), false},
      {"country lists of zero to three",
       page_with_details(with(kDetails, "countrySpecifications", R"([])")), true},
      {"country lists of two",
       page_with_details(with(kDetails, "countrySpecifications", R"([["HR"],["SI"]])")), true,
       [](const Page& p) {
         // The two lists given fill the first two fields; origin is the third and stays empty.
         const auto& c = only_item(p).product_details.country_specifications;
         EXPECT_EQ(c.breeding, std::vector<std::string>{"HR"});
         EXPECT_EQ(c.slaughter, std::vector<std::string>{"SI"});
         EXPECT_TRUE(c.origin.empty());
       }},
      {"country lists of four",
       page_with_details(with(kDetails, "countrySpecifications", R"([[],[],[],[]])")), false},
      {"positional null for a required field",
       R"([1,20,1,[["k1",null,"i1","c1","d",{"productName":"M","countrySpecifications":{}}]]])",
       false},
  });
}

TEST(ProductPriceDecode, WholeBody) {
  // Without items the page itself gives no cause to fail, so the outcome rests on what surrounds
  // it. The case that is cut short loses just its closing brace.
  const std::string page = object(page_members("[]"));
  run({
      {"whitespace around the page", " \t\r\n" + page + " \n", true},
      {"empty body", "", false},
      {"only whitespace", "  \n", false},
      {"second value after the page", page + " {}", false},
      {"second page after the page", page + page, false},
      {"garbage after the page", page + "x", false},
      {"a comma after the page", page + ",", false},
      {"cut short", page.substr(0, page.size() - 1), false},
      {"a list of items instead of a page", concat({"[", object(item_members()), "]"}), false},
      {"null", "null", false},
      {"a string", R"("page")", false},
      {"a number", "1", false},
      {"escapes resolved",
       page_with_item(with(item_members(), "ean", R"("a\"b\\c\/\u00e9\ud83d\ude00\n")")), true,
       [](const Page& p) { EXPECT_EQ(only_item(p).ean, "a\"b\\c/\xc3\xa9\xf0\x9f\x98\x80\n"); }},
      {"raw UTF-8 kept", page_with_item(with(item_members(), "ean", "\"\xc5\xa1ljiva\"")), true,
       [](const Page& p) { EXPECT_EQ(only_item(p).ean, "\xc5\xa1ljiva"); }},
  });
}

// Skipped members are read as strictly as the rest: a fault inside one fails
// the body, and no shape of them can exhaust the stack.
TEST(ProductPriceDecode, SkippedMembersAreValidatedWithoutRecursion) {
  // Puts the raw value under a name the page does not know. The rest of the page is valid, so only
  // this value can make the body fail.
  const auto page_with_extra = [](const std::string& value) {
    return object(with(page_members("[]"), "extra", value));
  };
  // Deep enough that a reader calling itself once per level would overflow a usual stack and crash
  // the test.
  const std::size_t depth = 1'000'000;
  // Valid JSON, so it passes where it is skipped. As qualityStandard it must fail at the second
  // bracket, where a text is expected, without descending any further.
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  // Bytes ff and fe never occur in UTF-8, c3 must be followed by a continuation byte and 28 is
  // none, and c0 af is an overlong form of the slash. Duplicate names pass inside a skipped
  // object, because repeats are only looked for among the known fields of a record. run also feeds
  // the deep bodies one byte at a time, so the nesting has to be remembered from one read to the
  // next.
  run({
      {"million nested arrays in a skipped member", page_with_extra(nested), true},
      {"million unclosed arrays in a skipped member", page_with_extra(std::string(depth, '[')),
       false},
      {"million nested objects in a skipped member", page_with_extra([] {
         // Two levels would read {"a":{"a":0}}. The 0 is needed because the innermost name must
         // have a value for the text to be valid.
         std::string text;
         for (int i = 0; i < 1'000'000; ++i) text += "{\"a\":";
         text += "0";
         text += std::string(1'000'000, '}');
         return text;
       }()),
       true},
      {"deep arrays inside a record list",
       page_with_details(with(kDetails, "qualityStandard", nested)), false},
      {"invalid UTF-8 in a skipped member", page_with_extra("\"\xff\xfe\""), false},
      {"invalid UTF-8 in a value", page_with_item(with(item_members(), "ean", "\"\xc3\x28\"")),
       false},
      {"overlong UTF-8 in a value", page_with_item(with(item_members(), "ean", "\"\xc0\xaf\"")),
       false},
      {"lone surrogate in a skipped member", page_with_extra(R"("\ud800")"), false},
      {"lone low surrogate in a value", page_with_item(with(item_members(), "ean", R"("\udc00x")")),
       false},
      {"1e400 in a skipped member", page_with_extra("1e400"), false},
      {"bad number in a skipped member", page_with_extra("1.2.3"), false},
      {"leading zero in a skipped member", page_with_extra("01"), false},
      {"control character in a string", page_with_extra("\"a\tb\""), false},
      {"trailing comma in a skipped array", page_with_extra("[1,]"), false},
      {"duplicate names inside a skipped object", page_with_extra(R"({"a":1,"a":2})"), true},
  });
}

}  // namespace
}  // namespace valmora::product_api
