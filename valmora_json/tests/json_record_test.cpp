// The record layer on a record of its own: one member table reads the wire
// form (any member order, positional arrays) and writes the answer form
// (answer names in byte order, every member present).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_record_reader.hpp"
#include "valmora/json/json_record_transcoder.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_text_appender.hpp"
#include "valmora/json/optional_number.hpp"

namespace valmora::json {
namespace {

struct Street {
  std::string name;
  std::uint64_t number = 0;
  friend bool operator==(const Street&, const Street&) = default;
};

struct Shop {
  std::string shop_id;
  OptionalNumber rating;
  Street street;
  std::vector<Street> branches;
  std::vector<std::string> tags;
  friend bool operator==(const Shop&, const Shop&) = default;
};

}  // namespace

template <>
struct RecordLayout<Street> {
  static constexpr auto members =
      std::tuple{member("name", "name", &Street::name), member("no", "number", &Street::number)};
};

template <>
struct RecordLayout<Shop> {
  static constexpr auto members =
      std::tuple{member("shopId", "shop_id", &Shop::shop_id),
                 member("rating", "rating", &Shop::rating, Presence::Optional),
                 member("street", "street", &Shop::street),
                 member("branches", "branches", &Shop::branches, Presence::Omittable),
                 member("tags", "tags", &Shop::tags, Presence::Omittable)};
};

namespace {

// Built by a function, not as a global: g++ 12 at -O3 misreads the static
// initialization of its strings (a false -Wmaybe-uninitialized).
Shop sample_shop() {
  return {"s1", 4.5, {"Ilica", 7}, {{"Vlaška", 2}, {"Savska", 18446744073709551615U}}, {"x"}};
}

std::vector<std::string> sample_shop_bodies() {
  return {
      R"({"shopId":"s1","rating":4.5,"street":{"name":"Ilica","no":7},)"
      R"("branches":[{"name":"Vlaška","no":2},{"name":"Savska","no":18446744073709551615}],)"
      R"("tags":["x"]})",
      R"({"tags":["x"],"branches":[["Vlaška",2],{"no":18446744073709551615,"name":"Savska"}],)"
      R"("street":["Ilica",7],"rating":4.5,"extra":[{"a":[1,{"b":null}]}],"shopId":"s1"})",
      R"(["s1",4.5,{"no":7,"name":"Ilica"},[["Vlaška",2],["Savska",18446744073709551615]],["x"]])",
      R"( { "rating" : 4.5 , "shopId" : "s1" , "street" : { "name" : "Ilica" , "no" : 7 } ,)"
      R"( "branches" : [ ["Vlaška",2] , ["Savska",18446744073709551615] ] , "tags" : ["x"] } )",
  };
}

TEST(JsonRecordRead, AnyMemberOrderAndFormGiveTheSameRecord) {
  for (const std::string& body : sample_shop_bodies()) {
    const auto shop = decode_record<Shop>(body);
    ASSERT_TRUE(shop.has_value()) << body << ": " << shop.error().message;
    EXPECT_EQ(*shop, sample_shop()) << body;
  }
}

// The reader guesses each member from the order of the object before; lists
// whose elements change their order from one to the next must read alike.
TEST(JsonRecordRead, ElementsInChangingMemberOrdersReadAlike) {
  std::string body = "[";
  std::vector<Shop> expected;
  for (int i = 0; i < 12; ++i) {
    const std::string number = std::to_string(i);
    const std::string id = concat({"\"", number, "\""});
    const std::string street = concat({R"({"no":)", number, R"(,"name":"S"})"});
    if (i > 0) body += ",";
    switch (i % 3) {
      case 0:
        body += concat({R"({"shopId":)", id, R"(,"street":)", street, "}"});
        break;
      case 1:
        body += concat({R"({"street":)", street, R"(,"rating":null,"shopId":)", id, "}"});
        break;
      default:
        body +=
            concat({R"({"tags":[],"shopId":)", id, R"(,"rating":-1e-7,"street":)", street, "}"});
        break;
    }
    Shop shop{std::to_string(i), std::nullopt, {"S", static_cast<std::uint64_t>(i)}, {}, {}};
    if (i % 3 == 2) shop.rating = -1e-7;
    expected.push_back(shop);
  }
  body += "]";
  const auto shops = decode_record_list<Shop>(body);
  ASSERT_TRUE(shops.has_value()) << shops.error().message;
  EXPECT_EQ(*shops, expected);
}

std::vector<std::string> faulty_shop_bodies() {
  return {
      R"({"rating":1,"street":{"name":"a","no":1}})",                    // no shopId
      R"({"shopId":"s","shopId":"t","street":{"name":"a","no":1}})",     // duplicate
      R"({ "shopId" : "s" , "shopId" : "t" , "street" : ["a", 1] })",    // the same, with blanks
      R"({ "shopId" : "s" , "street" : ["a", 1] , })",                   // a comma before the end
      R"({"shopId":null,"street":{"name":"a","no":1}})",                 // null text
      R"({"shopId":"s","street":{"name":"a","no":-1}})",                 // negative count
      R"({"shopId":"s","street":{"name":"a","no":1.0}})",                // not an integer
      R"({"shopId":"s","street":{"name":"a","no":1},"branches":null})",  // null list
      R"({"shopId":"s","street":{"name":"a","no":1},"x":[1,2})",         // bad skipped value
      R"(["s",1,["a",1],[],[],7])",                                      // array too long
      R"(["s",1])",                                                      // street left out
      R"(["s",1,["a",1]] [])",                                           // trailing text
      R"("s")",                                                          // not a record
  };
}

TEST(JsonRecordRead, FaultsFailTheWholeBody) {
  for (const std::string& body : faulty_shop_bodies()) {
    EXPECT_FALSE(decode_record<Shop>(body).has_value()) << body;
  }
  // Only omittable members may be left out at the end of an array.
  const auto short_form = decode_record<Shop>(R"(["s",null,["a",1]])");
  ASSERT_TRUE(short_form.has_value());
  EXPECT_EQ(*short_form, (Shop{"s", std::nullopt, {"a", 1}, {}, {}}));
}

TEST(JsonRecordWrite, AnswerNamesInByteOrderWithEveryMember) {
  std::string text = "[";
  JsonTextAppender out(text);
  write_record(out, sample_shop());
  out.raw(",");
  write_record(out, Shop{});
  out.raw("]");
  out.flush();
  EXPECT_EQ(text, R"([{"branches":[{"name":"Vlaška","number":2},)"
                  R"({"name":"Savska","number":18446744073709551615}],"rating":4.5,)"
                  R"("shop_id":"s1","street":{"name":"Ilica","number":7},"tags":["x"]},)"
                  R"({"branches":[],"rating":null,"shop_id":"","street":{"name":"","number":0},)"
                  R"("tags":[]}])");
}

// Read straight into text, a body gives the text of the record that reading
// it gives, or fails where reading fails.
TEST(JsonRecordTranscode, GivesTheTextOfTheRecordReadOrFailsAlike) {
  std::vector<std::string> bodies = sample_shop_bodies();
  const std::vector<std::string> faulty = faulty_shop_bodies();
  bodies.insert(bodies.end(), faulty.begin(), faulty.end());
  bodies.insert(bodies.end(), {
                                  R"(["s",null,["a",1]])",
                                  R"(["s\u00e9 \"q\"\\",2.50,["\t",0],[],["\/"]])",
                                  R"({"shopId":"x","rating":-0,"street":["",1]})",
                                  R"({"shopId":"x","rating":1e-7,"street":["",1]})",
                                  R"({"shopId":"x","rating":0.000001,"street":["",1]})",
                                  R"({"shopId":"x","rating":12345678901234567,"street":["",1]})",
                                  R"({"shopId":"x","rating":3,"street":["",1],"tags":[]})",
                                  R"({"shopId":"x","street":["",1],"rating":"4"})",
                                  R"({"shopId":"x","street":["",1],"branches":[7]})",
                              });
  for (const std::string& body : bodies) {
    const auto shop = decode_record<Shop>(body);
    RecordReader context(body);
    std::string text = "[";
    const bool read =
        transcode_record<Shop>(context, text) && context.succeeded(context.reader.finish());
    ASSERT_EQ(read, shop.has_value()) << body;
    if (!read) continue;
    std::string expected = "[";
    JsonTextAppender out(expected);
    write_record(out, *shop);
    out.flush();
    EXPECT_EQ(text, expected) << body;
  }
}

}  // namespace
}  // namespace valmora::json
