/*
 * Checks how the params of a current-day prices request turn from a JSON value into a record and
 * then into the product_api query, and which message each refusal carries. A test hands a value to
 * decode_product_prices_current_day_params and looks at the Result: a record, which the table test
 * passes on through to_query, or an error string. Params may be an object with named members or an
 * array of eight positions, and later tests hold the two forms against each other. The last test
 * calls describe_json_value directly with values built in code. Tests share no changing state; the
 * static case table is only read.
 */
#include "valmora/rpc_server/application/product_prices_current_day_params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/rpc_server/application/json_value_description.hpp"

namespace valmora::rpc_server::application {
namespace {

using product_api::ProductPricesCurrentDayQuery;
using product_api::SortOrder;

// Uses EXPECT rather than ASSERT because a gtest ASSERT returns without a value and so cannot
// stand in a function that returns one. Text that is not JSON therefore marks the test as failed,
// and the caller goes on with a default JsonValue.
json::JsonValue parse(std::string_view text) {
  auto value = json::parse_json(text);
  EXPECT_TRUE(value.has_value()) << "not JSON: " << text;
  return value ? std::move(value).value() : json::JsonValue();
}

// Expected query with only the branch ids set. The ids must stay as they came: ["a","x, y","a"]
// keeps its order, its repeated "a" and the comma inside an id. An empty list is a valid argument
// too, since neither the decoder nor the mapping refuses one; the RPC application does that later,
// with its own message.
ProductPricesCurrentDayQuery branches(std::vector<std::string> ids) {
  return ProductPricesCurrentDayQuery::builder().branch_ids(std::move(ids)).build();
}

// What a params value decodes to, taken through the mapping onto the query:
// the query, or the decoder's message.
struct ParamsCase {
  // Views a string literal, which lives as long as the program, so the static table can hold views
  // without owning the text.
  std::string_view params;
  // The alternative held selects the branch of the test: a query means that decoding must succeed,
  // a string means that it must fail with just that text.
  std::variant<ProductPricesCurrentDayQuery, std::string> expected;
};

// Rows shared as one table, built on the first call and handed out by reference, so the queries in
// it are not constructed before main. Rows are independent of each other, and a new one can go
// under the heading it belongs to.
const std::vector<ParamsCase>& params_cases() {
  // Numbers are judged by kind first, then by range. -1 is an integer outside u64, hence "invalid
  // value", while 1.0 is a floating point number, hence "invalid type", although it is whole.
  // 18446744073709551615 is the largest u64 and is accepted; one more no longer fits an integer
  // and is described as `1.8446744073709552e19`. At the lower end -9223372036854775808 still
  // counts as an integer, and one less becomes `-9.223372036854776e18`.
  static const std::vector<ParamsCase> cases = {
      // Object form: accepted values.
      {R"({"branchIds":["b2","b1"]})", branches({"b2", "b1"})},
      {R"({"branchIds":["1"],"orderBy":"price","sortOrder":"desc","onlyInMyBranches":true,
           "categoryId":7,"groupByVendor":false,"page":0,"size":0})",
       ProductPricesCurrentDayQuery::builder()
           .branch_ids({"1"})
           .order_by("price")
           .sort_order(SortOrder::Desc)
           .only_in_my_branches(true)
           .category_id(7)
           .group_by_vendor(false)
           .page(0)
           .size(0)
           .build()},
      {R"({"branchIds":["1"],"orderBy":null,"sortOrder":null,"onlyInMyBranches":null,
           "categoryId":null,"groupByVendor":null,"page":null,"size":null})",
       branches({"1"})},
      {R"({"branchIds":[""]})", branches({""})},
      {R"({"branchIds":[]})", branches({})},
      {R"({"branchIds":["a","x, y","a"]})", branches({"a", "x, y", "a"})},
      {R"({"branchIds":["1"],"orderBy":""})",
       ProductPricesCurrentDayQuery::builder().branch_ids({"1"}).order_by("").build()},
      {R"({"branchIds":["1"],"page":18446744073709551615,"size":1,"categoryId":0})",
       ProductPricesCurrentDayQuery::builder()
           .branch_ids({"1"})
           .category_id(0)
           .page(std::numeric_limits<std::uint64_t>::max())
           .size(1)
           .build()},
      {R"({"branchIds":["1"],"sortOrder":"asc"})", ProductPricesCurrentDayQuery::builder()
                                                       .branch_ids({"1"})
                                                       .sort_order(SortOrder::Asc)
                                                       .build()},
      {R"({"branchIds":["1"],"sortOrder":{"desc":null}})", ProductPricesCurrentDayQuery::builder()
                                                               .branch_ids({"1"})
                                                               .sort_order(SortOrder::Desc)
                                                               .build()},
      {R"({"branchIds":["1"],"sortOrder":{"asc":null}})", ProductPricesCurrentDayQuery::builder()
                                                              .branch_ids({"1"})
                                                              .sort_order(SortOrder::Asc)
                                                              .build()},
      // Names that are not member names are skipped, whatever they hold.
      {R"({"branchIds":["1"],"branch_ids":5,"Page":"x","PAGE":-1,"jsonrpc":[{}]})",
       branches({"1"})},
      {R"({"Page":2,"branchIds":["1"]})", branches({"1"})},

      // Object form: refusals, each with its message.
      {R"({})", "missing field `branchIds`"},
      {R"({"branch_ids":["1"],"page":2})", "missing field `branchIds`"},
      {R"({"page":"2"})", R"(invalid type: string "2", expected u64)"},
      {R"({"branchIds":"1"})", R"(invalid type: string "1", expected a sequence)"},
      {R"({"branchIds":null})", "invalid type: null, expected a sequence"},
      {R"({"branchIds":{}})", "invalid type: map, expected a sequence"},
      {R"({"branchIds":true})", "invalid type: boolean `true`, expected a sequence"},
      {R"({"branchIds":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"branchIds":["a",null,2]})", "invalid type: null, expected a string"},
      {R"({"branchIds":[["a"]]})", "invalid type: sequence, expected a string"},
      {R"({"branchIds":["1"],"orderBy":5})", "invalid type: integer `5`, expected a string"},
      {R"({"branchIds":["1"],"onlyInMyBranches":"true"})",
       R"(invalid type: string "true", expected a boolean)"},
      {R"({"branchIds":["1"],"groupByVendor":0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"branchIds":["1"],"page":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"branchIds":["1"],"size":-9223372036854775808})",
       "invalid value: integer `-9223372036854775808`, expected u64"},
      {R"({"branchIds":["1"],"page":1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"branchIds":["1"],"page":5.0})", "invalid type: floating point `5.0`, expected u64"},
      {R"({"branchIds":["1"],"categoryId":1e2})",
       "invalid type: floating point `100.0`, expected u64"},
      {R"({"branchIds":["1"],"size":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"branchIds":["1"],"page":-9223372036854775809})",
       "invalid type: floating point `-9.223372036854776e18`, expected u64"},
      {R"({"branchIds":["1"],"page":0.5e-6})", "invalid type: floating point `5e-7`, expected u64"},
      {R"({"branchIds":["1"],"page":false})", "invalid type: boolean `false`, expected u64"},
      {R"({"branchIds":["1"],"size":[]})", "invalid type: sequence, expected u64"},
      {R"({"branchIds":["1"],"categoryId":{"a":1}})", "invalid type: map, expected u64"},
      // sortOrder: strings, single-member objects, and everything else.
      {R"({"branchIds":["1"],"sortOrder":"ASC"})",
       "unknown variant `ASC`, expected `asc` or `desc`"},
      {R"({"branchIds":["1"],"sortOrder":""})", "unknown variant ``, expected `asc` or `desc`"},
      {R"({"branchIds":["1"],"sortOrder":"a\"b\\c"})",
       "unknown variant `a\"b\\c`, expected `asc` or `desc`"},
      {R"({"branchIds":["1"],"sortOrder":1})", "invalid type: integer `1`, expected string or map"},
      {R"({"branchIds":["1"],"sortOrder":1.5})",
       "invalid type: floating point `1.5`, expected string or map"},
      {R"({"branchIds":["1"],"sortOrder":true})",
       "invalid type: boolean `true`, expected string or map"},
      {R"({"branchIds":["1"],"sortOrder":["asc"]})",
       "invalid type: sequence, expected string or map"},
      {R"({"branchIds":["1"],"sortOrder":{"desc":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"branchIds":["1"],"sortOrder":{"asc":"x"}})",
       R"(invalid type: string "x", expected unit)"},
      {R"({"branchIds":["1"],"sortOrder":{"asc":{}}})", "invalid type: map, expected unit"},
      {R"({"branchIds":["1"],"sortOrder":{"up":null}})",
       "unknown variant `up`, expected `asc` or `desc`"},
      // The name is judged before the value.
      {R"({"branchIds":["1"],"sortOrder":{"Desc":1}})",
       "unknown variant `Desc`, expected `asc` or `desc`"},
      {R"({"branchIds":["1"],"sortOrder":{}})",
       "invalid value: map, expected map with a single key"},
      {R"({"branchIds":["1"],"sortOrder":{"asc":null,"desc":null}})",
       "invalid value: map, expected map with a single key"},
      // Members are judged in byte order of their names; the first broken one
      // is reported, and before a missing branchIds.
      {R"({"size":"y","page":"x"})", R"(invalid type: string "x", expected u64)"},
      {R"({"branchIds":["1"],"size":-1,"page":-2})", "invalid value: integer `-2`, expected u64"},
      {R"({"categoryId":"x","branchIds":5})", "invalid type: integer `5`, expected a sequence"},
      {R"({"sortOrder":"up","page":"x","branchIds":["1"]})",
       R"(invalid type: string "x", expected u64)"},
      {R"({"onlyInMyBranches":1,"groupByVendor":2})",
       "invalid type: integer `2`, expected a boolean"},
      // Described strings keep to one line, quote and backslash escaped.
      {R"({"branchIds":"a\"b\\c\td\re\nf/"})",
       R"(invalid type: string "a\"b\\c\td\re\nf/", expected a sequence)"},
      {R"({"branchIds":"\u0000\u0001\u001f\u007f\u0085\u2028\u2029"})",
       R"(invalid type: string "\0\u{1}\u{1f}\u{7f}\u{85}\u{2028}\u{2029}", expected a sequence)"},
      {R"({"branchIds":"é€😀"})", R"(invalid type: string "é€😀", expected a sequence)"},

      // Positional form.
      {R"([["1"],null,null,null,null,null,null,null])", branches({"1"})},
      {R"([["1","2"],"price","asc",true,7,false,1,20])", ProductPricesCurrentDayQuery::builder()
                                                             .branch_ids({"1", "2"})
                                                             .order_by("price")
                                                             .sort_order(SortOrder::Asc)
                                                             .only_in_my_branches(true)
                                                             .category_id(7)
                                                             .group_by_vendor(false)
                                                             .page(1)
                                                             .size(20)
                                                             .build()},
      {R"([["1"],null,{"desc":null},null,null,null,null,null])",
       ProductPricesCurrentDayQuery::builder()
           .branch_ids({"1"})
           .sort_order(SortOrder::Desc)
           .build()},
      {R"([[],null,null,null,null,null,null,null])", branches({})},
      {R"([["1"]])",
       "invalid length 1, expected struct ProductPricesCurrentDayParams with 8 elements"},
      {R"([])", "invalid length 0, expected struct ProductPricesCurrentDayParams with 8 elements"},
      {R"([["1"],null,null,null,null,null,null])",
       "invalid length 7, expected struct ProductPricesCurrentDayParams with 8 elements"},
      {R"([["1"],"p","asc",true,1,true,1,1,null])",
       "invalid length 9, expected fewer elements in array"},
      {R"([null])", "invalid type: null, expected a sequence"},
      {R"([null,null,null,null,null,null,null,null])", "invalid type: null, expected a sequence"},
      {R"(["1",null,null,null,null,null,null,null])",
       R"(invalid type: string "1", expected a sequence)"},
      // A broken element is reported before a short or long array.
      {R"([["1"],5])", "invalid type: integer `5`, expected a string"},
      {R"([["1"],null,null,null,null,null,"x",null,"extra"])",
       R"(invalid type: string "x", expected u64)"},
      {R"([["1"],null,"ASC",null,null,null,null,null])",
       "unknown variant `ASC`, expected `asc` or `desc`"},
      {R"([["1"],null,null,null,null,null,null,-1])", "invalid value: integer `-1`, expected u64"},
      {R"([["1"],null,null,null,null,"no",null,null])",
       R"(invalid type: string "no", expected a boolean)"},

      // Neither an object nor an array.
      {"5", "invalid type: integer `5`, expected struct ProductPricesCurrentDayParams"},
      {"-3", "invalid type: integer `-3`, expected struct ProductPricesCurrentDayParams"},
      {"2.5", "invalid type: floating point `2.5`, expected struct ProductPricesCurrentDayParams"},
      {R"("x")", R"(invalid type: string "x", expected struct ProductPricesCurrentDayParams)"},
      {"true", "invalid type: boolean `true`, expected struct ProductPricesCurrentDayParams"},
      {"null", "invalid type: null, expected struct ProductPricesCurrentDayParams"},
  };
  return cases;
}

// Takes every row through decoder and mapping. The ASSERT lines leave the whole test, so after a
// row with the wrong outcome the remaining rows do not run; a wrong message or a wrong query is
// only noted and the loop goes on.
TEST(ProductPricesCurrentDayParamsTest, DecodesIntoTheQueryOrGivesTheDecoderMessage) {
  for (const ParamsCase& test_case : params_cases()) {
    // Adds the params text to any failure below, which is what tells one row from another, as all
    // rows fail at the same source lines.
    SCOPED_TRACE(test_case.params);
    auto decoded = decode_product_prices_current_day_params(parse(test_case.params));
    // get_if gives null when the row holds a query, so the pointer doubles as the test for which
    // outcome is expected.
    if (const auto* message = std::get_if<std::string>(&test_case.expected)) {
      ASSERT_FALSE(decoded.has_value());
      EXPECT_EQ(decoded.error(), *message);
    } else {
      // The streamed error() is evaluated only when the assertion fails, that is, when there is an
      // error to read.
      ASSERT_TRUE(decoded.has_value()) << decoded.error();
      // The comparison is made on the query, not on the record, so it covers to_query as well,
      // including the step from the decoder's sort order to product_api::SortOrder. The record is
      // moved out, and decoded must not be read after this.
      EXPECT_EQ(to_query(std::move(decoded).value()),
                std::get<ProductPricesCurrentDayQuery>(test_case.expected));
    }
  }
}

// The object and the positional form of the same parameters decode alike.
TEST(ProductPricesCurrentDayParamsTest, ObjectAndPositionalFormsAgree) {
  // The members stand in the exact reverse of their positions, size first and branchIds last, so
  // agreement cannot come from the order in the text. sortOrder uses the single-member object here
  // and the plain string in the array below.
  const auto named = decode_product_prices_current_day_params(
      parse(R"({"size":3,"page":2,"groupByVendor":true,"categoryId":9,"onlyInMyBranches":false,
                "sortOrder":{"asc":null},"orderBy":"name","branchIds":["x","y"]})"));
  // Neighbours of the same kind get different values, page 2 and size 3, or false and true for the
  // two flags, so two swapped positions would make the records differ.
  const auto positional = decode_product_prices_current_day_params(
      parse(R"([["x","y"],"name","asc",false,9,true,2,3])"));
  // Both results need a value before they are dereferenced; an ASSERT stops the test here, where
  // an EXPECT would let it run on into the dereference.
  ASSERT_TRUE(named.has_value());
  ASSERT_TRUE(positional.has_value());
  EXPECT_EQ(*named, *positional);
  // Equality alone would also hold if both forms gave the same wrong sort order, so one field is
  // checked against a fixed value.
  EXPECT_EQ(named->sort_order, RpcSortOrder::Asc);
}

// Each member, by its name and at its position: a good value gives the same
// record, a bad one the same message, so the names and positions of the
// member table belong together.
TEST(ProductPricesCurrentDayParamsTest, EachMemberDecodesAlikeByNameAndByPosition) {
  // One member of the params, with a value it accepts, a value it refuses and the message of that
  // refusal. good and bad are JSON texts, so a string value carries its own quotes: R"("price")"
  // is a string, while "7" is a number.
  struct MemberCase {
    std::string name;
    // Index into the eight-element array. It must be below 8, since both_forms writes to
    // array[position] unchecked.
    std::size_t position;
    // Must decode to something other than the starting record, or the EXPECT_NE below fails. For
    // branchIds that means a list other than ["1"], hence ["b"].
    std::string good;
    std::string bad;
    std::string message;
  };
  const std::vector<MemberCase> cases = {
      {"branchIds", 0, R"(["b"])", "null", "invalid type: null, expected a sequence"},
      {"orderBy", 1, R"("price")", "1", "invalid type: integer `1`, expected a string"},
      {"sortOrder", 2, R"("desc")", R"("up")", "unknown variant `up`, expected `asc` or `desc`"},
      {"onlyInMyBranches", 3, "true", "0", "invalid type: integer `0`, expected a boolean"},
      {"categoryId", 4, "7", "-7", "invalid value: integer `-7`, expected u64"},
      {"groupByVendor", 5, "false", R"("no")", R"(invalid type: string "no", expected a boolean)"},
      {"page", 6, "2", "2.0", "invalid type: floating point `2.0`, expected u64"},
      {"size", 7, "30", "[]", "invalid type: sequence, expected u64"},
  };
  // Puts one value into otherwise minimal params, once under its name and once at its position,
  // and decodes both. For page and the value 2 the object is {"branchIds":["1"],"page":2} and the
  // array is [["1"],null,null,null,null,null,2,null]. Both must come out as branch "1" and page 2.
  const auto both_forms = [](const MemberCase& c, const std::string& value) {
    json::JsonObject object;
    // All eight places are needed even when one matters, because a shorter array is refused for
    // its length. The default values fill the optional places and count as not given.
    json::JsonArray array(8, json::JsonValue());
    // branchIds is mandatory, so both forms start with a valid list; without it the object form
    // would fail with "missing field" for the other seven members.
    object.insert_or_assign("branchIds", parse(R"(["1"])"));
    array[0] = parse(R"(["1"])");
    // insert_or_assign replaces an existing entry, so when the member under test is branchIds, its
    // value takes the place of ["1"], just as the assignment to array[0] does below.
    object.insert_or_assign(c.name, parse(value));
    array[c.position] = parse(value);
    return std::pair{decode_product_prices_current_day_params(json::JsonValue(object)),
                     decode_product_prices_current_day_params(json::JsonValue(array))};
  };
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [named, positional] = both_forms(c, c.good);
    ASSERT_TRUE(named.has_value()) << named.error();
    ASSERT_TRUE(positional.has_value()) << positional.error();
    EXPECT_EQ(*named, *positional);
    // The record that would result if the member were ignored. Unknown object names are skipped
    // without an error, so a misspelt name in the table would decode to this and not be noticed by
    // the success check alone.
    ProductPricesCurrentDayParams branches_only;
    branches_only.branch_ids = {"1"};
    // Also shows that a false flag differs from an absent one: groupByVendor set to false must not
    // equal a record in which it was never set.
    EXPECT_NE(*named, branches_only);
    // Everything but the one value is valid, so the message can only come from that value, and it
    // has to be the same text in both forms.
    const auto [named_bad, positional_bad] = both_forms(c, c.bad);
    ASSERT_FALSE(named_bad.has_value());
    ASSERT_FALSE(positional_bad.has_value());
    EXPECT_EQ(named_bad.error(), c.message);
    EXPECT_EQ(positional_bad.error(), c.message);
  }
}

// Every field, in both forms, given values of every kind: the decoder yields
// a record or one message, never throws, and a message that describes a value
// stays on one line (only an unknown sortOrder name is shown unchanged).
TEST(ProductPricesCurrentDayParamsTest, AnyValueOfAnyFieldYieldsARecordOrOneLineMessage) {
  // Mixes kinds and edges: the ends of the integer ranges, doubles that JSON text cannot express,
  // and strings with control characters or bytes that are not UTF-8. The string that begins with
  // "\0" is given its length of 4, since without it the text would end at the first byte.
  const std::vector<json::JsonValue> values = {
      json::JsonValue(),
      json::JsonValue(true),
      json::JsonValue(std::uint64_t{0}),
      json::JsonValue(std::numeric_limits<std::uint64_t>::max()),
      json::JsonValue(std::numeric_limits<std::int64_t>::min()),
      json::JsonValue(-0.0),
      json::JsonValue(std::numeric_limits<double>::infinity()),
      json::JsonValue(std::numeric_limits<double>::quiet_NaN()),
      json::JsonValue("a\"b\\c\td\re\nf"),
      json::JsonValue(std::string("\0\x01\xff\xc3", 4)),
      json::JsonValue("asc"),
      parse(R"([])"),
      parse(R"(["1", "\n"])"),
      parse(R"([1])"),
      parse(R"({})"),
      parse(R"({"desc":null})"),
      parse(R"({"\n":null})"),
      parse(R"({"desc":"\n"})"),
  };
  // The first eight names stand in the order of the array positions, so one index serves both
  // forms. "other" at index 8 is no member: the object form must skip it, whatever it holds.
  const std::vector<std::string> names = {
      "branchIds", "orderBy", "sortOrder", "onlyInMyBranches", "categoryId", "groupByVendor",
      "page",      "size",    "other"};
  // Counts refusals so that the test cannot pass without having looked at a message.
  std::size_t failures = 0;
  for (std::size_t field = 0; field < names.size(); ++field) {
    for (const json::JsonValue& value : values) {
      // Holds only the field under test. Unless that field is branchIds, the object lacks the
      // mandatory list and is refused even when the value is good, so success for the other fields
      // shows up in the array form.
      json::JsonObject object;
      object.insert_or_assign(names[field], value);
      json::JsonArray array(8, json::JsonValue());
      array[0] = parse(R"(["1"])");
      // Index 8, "other", has no position. The check keeps the write inside the eight elements,
      // and the array is then decoded with only its branch list.
      if (field < 8) array[field] = value;
      for (const json::JsonValue& params : {json::JsonValue(object), json::JsonValue(array)}) {
        // Nothing catches exceptions here, so one that escapes the decoder makes the test fail.
        Result<ProductPricesCurrentDayParams, std::string> decoded =
            decode_product_prices_current_day_params(params);
        if (decoded) continue;
        ++failures;
        const std::string& message = decoded.error();
        EXPECT_FALSE(message.empty());
        // rfind with start position 0 can match only at the beginning, which makes it a prefix
        // test. The exemption is needed for the value {"\n":null}: as sortOrder it names an
        // unknown variant, and its line feed goes into the message as it is.
        if (message.rfind("unknown variant", 0) != 0) {
          EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        }
      }
    }
  }
  // Refusals are certain with these values: null for branchIds, for example, fails in both forms.
  EXPECT_GT(failures, 0U);
}

// Descriptions of values that a JSON text cannot hold but a built value can.
TEST(JsonValueDescriptionTest, DescribesEveryValueOnOneLine) {
  struct Case {
    json::JsonValue value;
    std::string description;
  };
  const std::vector<Case> cases = {
      {json::JsonValue(std::numeric_limits<double>::infinity()), "floating point `inf`"},
      {json::JsonValue(-std::numeric_limits<double>::infinity()), "floating point `-inf`"},
      {json::JsonValue(std::nan("")), "floating point `NaN`"},
      {json::JsonValue(-0.0), "floating point `-0.0`"},
      {json::JsonValue(std::numeric_limits<std::uint64_t>::max()),
       "integer `18446744073709551615`"},
      {json::JsonValue(std::string("a\xff"
                                   "b")),
       R"(string "a\xffb")"},
      {json::JsonValue(std::string("\xc3")), R"(string "\xc3")"},
      {json::JsonValue(std::string("\xed\xa0\x80")), R"(string "\xed\xa0\x80")"},
      {json::JsonValue(std::string("\xf4\x90\x80\x80")), R"(string "\xf4\x90\x80\x80")"},
      {json::JsonValue(std::string("\xe2\x80\xa8")), R"(string "\u{2028}")"},
      {json::JsonValue(std::string("\x1b[2J")), R"(string "\u{1b}[2J")"},
  };
  for (const Case& test_case : cases) {
    // Calls the describer without the decoder, so the expected text is the bare description,
    // without "invalid type:" before it or ", expected ..." after it.
    EXPECT_EQ(describe_json_value(test_case.value), test_case.description);
  }
}

}  // namespace
}  // namespace valmora::rpc_server::application
