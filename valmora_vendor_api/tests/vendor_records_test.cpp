/*
 * Follows vendor branches from the response body to the result text. The first tests cover
 * decoding, with its accepted forms and its refusals, and the move from response records to domain
 * vendors. The later ones cover encoding, first against literal text and then by comparing the
 * direct record writer with the value tree. The helpers at the top build bodies that differ from
 * one valid branch in a single place, so a failing case points at its cause.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/vendor_api/adapters/http/get_vendor_response.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"
#include "vendor_value_tree.hpp"

namespace valmora::vendor_api {
namespace {

using Responses = std::vector<GetVendorResponse>;

const std::string kAddress = R"({"city":"Zagreb","streetNumber":"Ilica 1"})";
const std::string kLocation = R"({"lat":45.8131,"lng":15.9775})";

// Gives one branch in object form. The extra text lands between "branchName" and "address", so it
// must be empty or consist of whole members, each with its trailing comma, as in "x":1,"x":2, for
// example.
std::string branch(const std::string& address = kAddress, const std::string& location = kLocation,
                   const std::string& extra = "") {
  return R"({"branchId":"1-0101","branchName":"Ilica",)" + extra + R"("address":)" + address +
         R"(,"companyId":"1","location":)" + location + "}";
}

// The record that branch() with its default arguments must decode to.
GetVendorResponse ilica() {
  return {"1-0101", "Ilica", {"Zagreb", "Ilica 1"}, "1", {45.8131, 15.9775}};
}

// The check is optional: a case without one tests only whether the body is accepted.
struct DecodeCase {
  std::string name;
  std::string body;
  bool valid;
  std::function<void(const Responses&)> check = {};
};

TEST(GetVendorResponseDecode, BodiesAndOutcomes) {
  // Some pairs of cases mark a border. An unknown member may appear twice, but "branchId" or
  // "city" may not. A skipped member may hold anything that is valid JSON, yet bad UTF-8 inside it
  // still fails the body. Positional forms need the exact count: five values for a branch, two for
  // an address or a location. The number 1e400 is refused because a double ends near 1.8e308, and
  // the million nested arrays would exhaust the call stack of a reader that recursed once per
  // level.
  const std::vector<DecodeCase> cases = {
      {"empty array", "[]", true, [](const Responses& r) { EXPECT_TRUE(r.empty()); }},
      {"one branch", "[" + branch() + "]", true,
       [](const Responses& r) { EXPECT_EQ(r, Responses{ilica()}); }},
      {"extra member skipped", "[" + branch(kAddress, kLocation, R"("phone":["+385",{}],)") + "]",
       true, [](const Responses& r) { EXPECT_EQ(r, Responses{ilica()}); }},
      {"unknown member twice skipped", "[" + branch(kAddress, kLocation, R"("x":1,"x":2,)") + "]",
       true},
      {"members in any order",
       R"([{"location":{"lng":15.9775,"lat":45.8131},"companyId":"1","address":{"streetNumber":"Ilica 1","city":"Zagreb"},"branchName":"Ilica","branchId":"1-0101"}])",
       true, [](const Responses& r) { EXPECT_EQ(r, Responses{ilica()}); }},
      {"positional branch", R"([["1-0101","Ilica",["Zagreb","Ilica 1"],"1",[45.8131,15.9775]]])",
       true, [](const Responses& r) { EXPECT_EQ(r, Responses{ilica()}); }},
      {"forms mixed", "[" + branch(R"(["Zagreb","Ilica 1"])", kLocation) + "]", true,
       [](const Responses& r) { EXPECT_EQ(r, Responses{ilica()}); }},
      {"integer latitude", "[" + branch(kAddress, R"({"lat":48,"lng":-1})") + "]", true,
       [](const Responses& r) {
         EXPECT_EQ(r.at(0).location.lat, 48.0);
         EXPECT_EQ(r.at(0).location.lng, -1.0);
       }},
      {"same branchId twice keeps both in order",
       "[" + branch() + "," + branch(R"({"city":"Split","streetNumber":""})") + "]", true,
       [](const Responses& r) {
         // An assertion, because the indexing below needs both elements to exist.
         ASSERT_EQ(r.size(), 2u);
         EXPECT_EQ(r[0].address.city, "Zagreb");
         EXPECT_EQ(r[1].address.city, "Split");
         // An empty text is a value like any other; only a missing or null member is refused.
         EXPECT_EQ(r[1].address.street_number, "");
       }},
      {"escapes resolved", R"([["\u0160ibenik\n","",["",""],"",[0,0]]])", true,
       [](const Responses& r) { EXPECT_EQ(r.at(0).branch_id, "\xc5\xa0ibenik\n"); }},
      {"address null", "[" + branch("null") + "]", false},
      {"location without lng", "[" + branch(kAddress, R"({"lat":1})") + "]", false},
      {"lat null", "[" + branch(kAddress, R"({"lat":null,"lng":1})") + "]", false},
      {"lat in quotes", "[" + branch(kAddress, R"({"lat":"48","lng":1})") + "]", false},
      {"lat out of range", "[" + branch(kAddress, R"({"lat":1e400,"lng":1})") + "]", false},
      {"branchId a number",
       R"([{"branchId":1,"branchName":"I","address":)" + kAddress +
           R"(,"companyId":"1","location":)" + kLocation + "}]",
       false},
      {"companyId missing",
       R"([{"branchId":"1","branchName":"I","address":)" + kAddress + R"(,"location":)" +
           kLocation + "}]",
       false},
      {"city given twice", "[" + branch(R"({"city":"A","city":"B","streetNumber":"1"})") + "]",
       false},
      {"branchId given twice", "[" + branch(kAddress, kLocation, R"("branchId":"2",)") + "]",
       false},
      {"positional branch of four", R"([["1","I",["Z","S"],"1"]])", false},
      {"positional branch of six", R"([["1","I",["Z","S"],"1",[1,2],null]])", false},
      {"positional address of one", "[" + branch(R"(["Zagreb"])") + "]", false},
      {"positional location of three", "[" + branch(kAddress, "[1,2,3]") + "]", false},
      {"branch null", "[null]", false},
      {"single object instead of an array", branch(), false},
      {"failure in a later element fails all", "[" + branch() + ",{}]", false},
      {"second value after the array", "[] []", false},
      {"empty body", "", false},
      {"invalid UTF-8 in a skipped member",
       "[" + branch(kAddress, kLocation, "\"x\":\"\xff\",") + "]", false},
      {"lone surrogate", R"([["\udc00","",["",""],"",[0,0]]])", false},
      {"million nested arrays in a skipped member",
       "[" +
           branch(kAddress, kLocation,
                  "\"x\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + ",") +
           "]",
       true},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_get_vendor_responses(c.body);
    EXPECT_EQ(decoded.has_value(), c.valid)
        << c.name << (decoded ? std::string() : ": " + decoded.error().message);
    // A body that decodes against expectation has already been reported above, and its check is
    // skipped. The last condition guards against calling an empty std::function, which would
    // throw.
    if (decoded && c.valid && c.check) {
      SCOPED_TRACE(c.name);
      c.check(*decoded);
    }
  }
}

TEST(GetVendorResponseConversion, MovesEveryValueUnchanged) {
  // The 64-character texts are too long for the small-string buffer of the common standard
  // libraries, so they live on the heap and a move hands over the same storage. The spaces around
  // "Ilica" and the zeros of "007" would show any trimming or reading as a number.
  GetVendorResponse response{std::string(64, 'b'),
                             " Ilica ",
                             {std::string(64, 'c'), "1a"},
                             "007",
                             {45.000000000000001, -0.0}};
  // Taken before the first move, since the response gives up its strings after that.
  const char* const branch_storage = response.branch_id.data();
  const char* const city_storage = response.address.city.data();

  std::vector<GetVendorResponse> responses;
  responses.push_back(std::move(response));
  // This push may make the vector grow and move the first record once more; its texts must keep
  // their storage through that as well.
  responses.push_back(ilica());
  const std::vector<Vendor> vendors = to_vendors(std::move(responses));

  ASSERT_EQ(vendors.size(), 2u);
  EXPECT_EQ(vendors[0].branch_id.data(), branch_storage) << "texts move without copying";
  EXPECT_EQ(vendors[0].address.city.data(), city_storage);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(vendors[0], (Vendor{std::string(64, 'b'),
                                " Ilica ",
                                {std::string(64, 'c'), "1a"},
                                "007",
                                {45.000000000000001, -0.0}}));
  EXPECT_EQ(vendors[1],
            (Vendor{"1-0101", "Ilica", {"Zagreb", "Ilica 1"}, "1", {45.8131, 15.9775}}));
}

// Two branches share an id and must both be written. The whole number 48.0 keeps its ".0", and
// 1e-7 stays in exponent form without padding.
TEST(VendorEncode, SnakeCaseMembersInByteOrder) {
  std::vector<Vendor> vendors = {
      {"1-0101", "Ilica \"1\"", {"Zagreb", "Ilica 1"}, "1", {48.0, 15.9775}},
      {"1-0101", "", {"", ""}, "", {-0.5, 1e-7}},
  };
  const std::string expected =
      R"([{"address":{"city":"Zagreb","street_number":"Ilica 1"},"branch_id":"1-0101",)"
      R"("branch_name":"Ilica \"1\"","company_id":"1","location":{"lat":48.0,"lng":15.9775}},)"
      R"({"address":{"city":"","street_number":""},"branch_id":"1-0101","branch_name":"",)"
      R"("company_id":"","location":{"lat":-0.5,"lng":1e-7}}])";
  // The copying overload has to run first: the moving one on the next line empties the list.
  EXPECT_EQ(json::to_json(to_json_value(vendors)), expected);
  EXPECT_EQ(json::to_json(to_json_value(std::move(vendors))), expected);
  EXPECT_EQ(json::to_json(to_json_value(std::vector<Vendor>{})), "[]");
}

// Takes one body the whole way: the positional address becomes an object, "phone" disappears,
// camel-case names turn into snake case, and the integer 43 is written as 43.0.
TEST(VendorEncode, BodyToResultText) {
  auto decoded = decode_get_vendor_responses(
      R"([{"branchId":"7","branchName":"Split 2","address":["Split","Put 3"],"companyId":"2",)"
      R"("location":{"lat":43,"lng":16.44},"phone":"021"}])");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(json::to_json(to_json_value(to_vendors(std::move(*decoded)))),
            R"([{"address":{"city":"Split","street_number":"Put 3"},"branch_id":"7",)"
            R"("branch_name":"Split 2","company_id":"2","location":{"lat":43.0,"lng":16.44}}])");
}

// The server writes vendor lists straight from the records; the value tree
// is the reference road. Both must give the same bytes.
TEST(VendorWriteDifferential, DirectTextIsTheTextOfTheValueTree) {
  // Covers the empty text, quotes and a backslash, control characters, UTF-8 sequences of two,
  // three and four bytes, and a long run that needs no escaping.
  const std::vector<std::string> texts = {"", "Ilica \"1\" \\ 2", "\x01\x1f\n\t\x7f",
                                          "\xc5\xbd\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
                                          std::string(300, 'z')};
  // Picked for their spelling: zero with either sign, whole numbers, very large and very small
  // values, and 5e-324, the smallest positive double.
  const std::vector<double> numbers = {0.0,    -0.0,   45.8131, -180.0, 1e16,
                                       1.5e-7, 5e-324, 1e300,   0.00001};
  std::vector<Vendor> vendors;
  // The offsets put different samples into the fields of one record, so swapped members would
  // show. For i = 7, the texts have indexes 2, 3, 4 and 0, the company id is "7", and the numbers
  // are 1e300 (index 7) and 45.8131 (index 11 % 9 = 2).
  for (std::size_t i = 0; i < 40; ++i) {
    vendors.push_back({texts[i % texts.size()],
                       texts[(i + 1) % texts.size()],
                       {texts[(i + 2) % texts.size()], texts[(i + 3) % texts.size()]},
                       std::to_string(i),
                       {numbers[i % numbers.size()], numbers[(i + 4) % numbers.size()]}});
  }
  for (const std::vector<Vendor>& list :
       {vendors, std::vector<Vendor>{}, std::vector<Vendor>{vendors.front()}}) {
    // Starts with text already in place, because write_records must append to the string and not
    // replace it.
    std::string text = "[before]";
    json::write_records(text, list);
    EXPECT_EQ(text, "[before]" + json::to_json(to_json_value(list)));
  }
}

}  // namespace
}  // namespace valmora::vendor_api
