// The record layer on a record of its own: one member table reads the wire
// form (any member order, positional arrays) and writes the answer form
// (answer names in byte order, every member present).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "pages/blank_spaced_json.hpp"
#include "valmora/base/concat.hpp"
#include "valmora/json/json_member_selection.hpp"
#include "valmora/json/json_record_reader.hpp"
#include "valmora/json/json_record_transcoder.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_text_appender.hpp"
#include "valmora/json/optional_number.hpp"

namespace valmora::json {
namespace {

// A street's count travels as `no` in a request and as `number` in an answer, so the field name
// matches the answer side only. The defaulted comparison lets the tests compare whole decoded
// records, nested ones included.
struct Street {
  std::string name;
  // Unsigned and 64 bits wide: the samples put 18446744073709551615, the largest value it holds,
  // through reading and writing, while -1 and 1.0 are refused rather than converted.
  std::uint64_t number = 0;
  friend bool operator==(const Street&, const Street&) = default;
};

struct Shop {
  std::string shop_id;
  // Holds either a number or nothing. A missing `rating` and an explicit null both read as
  // nothing, and nothing is written as null, so the two wire forms can't be told apart afterwards.
  OptionalNumber rating;
  Street street;
  std::vector<Street> branches;
  std::vector<std::string> tags;
  friend bool operator==(const Shop&, const Shop&) = default;
};

// Names that begin alike: "p" starts "price", which starts "priceWoTax".
struct Price {
  OptionalNumber price;
  // Optional in its value but not in its presence: the wire may say `"priceWoTax":null`, yet an
  // object without the name fails with "missing field `priceWoTax`". Compare `price`, which may be
  // absent as well.
  OptionalNumber price_wo_tax;
  std::string p;
  friend bool operator==(const Price&, const Price&) = default;
};

// Wraps the list in an object, so that one decode_record or transcode_record call covers a run of
// Price elements, and what the reader guessed from one element is still there for the next.
struct PriceList {
  std::vector<Price> prices;
  friend bool operator==(const PriceList&, const PriceList&) = default;
};

// Records three deep, in lists of lists and in an optional.
struct Mall {
  // This record has no comparison operator because its tests compare written text, or only ask
  // whether a body was read.
  std::string name;
  std::vector<Shop> shops;
  std::optional<Street> parking;
};

}  // namespace

// The unnamed namespace is closed before the layouts and opened again after them: an explicit
// specialization has to stand in a namespace that encloses its primary template, and it must be
// declared before the first use that would instantiate it.
template <>
struct RecordLayout<Street> {
  // The arguments are the wire name, the answer name and the field. The order of the tuple is also
  // the order of the positional form, so `["Ilica",7]` fills name and then number; swapping the
  // two entries would break such bodies.
  static constexpr auto members =
      std::tuple{member("name", "name", &Street::name), member("no", "number", &Street::number)};
};

template <>
struct RecordLayout<Shop> {
  // Table order rules reading: positional arrays follow it, and when several required members are
  // missing the first one here is named in the error. Writing follows the byte order of the answer
  // names instead: branches, rating, shop_id, street, tags. Optional allows null or absence in an
  // object; Omittable allows absence, also at the end of an array, but not null: `"branches":null`
  // is refused.
  static constexpr auto members =
      std::tuple{member("shopId", "shop_id", &Shop::shop_id),
                 member("rating", "rating", &Shop::rating, Presence::Optional),
                 member("street", "street", &Shop::street),
                 member("branches", "branches", &Shop::branches, Presence::Omittable),
                 member("tags", "tags", &Shop::tags, Presence::Omittable)};
};

template <>
struct RecordLayout<Price> {
  // The order is chosen for the prefixes: `price` is tried against text that may hold
  // `priceWoTax`, and `p` against both. With no Presence given a member is required, so
  // `[{"price":1,"priceWoTax":2}]` fails on `p`.
  static constexpr auto members =
      std::tuple{member("price", &Price::price, Presence::Optional),
                 member("priceWoTax", &Price::price_wo_tax), member("p", &Price::p)};
};

template <>
struct RecordLayout<PriceList> {
  static constexpr auto members = std::tuple{member("prices", &PriceList::prices)};
};

template <>
struct RecordLayout<Mall> {
  // Given one name, a member uses it on the wire and in answers alike. `parking` comes last here
  // but is written before `shops`, which lets the selection tests tell table order from answer
  // order.
  static constexpr auto members =
      std::tuple{member("name", &Mall::name), member("shops", &Mall::shops),
                 member("parking", &Mall::parking, Presence::Optional)};
};

namespace {

// Built by a function, not as a global: g++ 12 at -O3 misreads the static
// initialization of its strings (a false -Wmaybe-uninitialized).
Shop sample_shop() {
  // The values are picked to expose lossy paths: a two-byte UTF-8 letter in "Vlaška", and a number
  // that fits neither a signed 64-bit integer nor, exactly, a double. 4.5 is exact in binary, so
  // equality holds without a tolerance.
  return {"s1", 4.5, {"Ilica", 7}, {{"Vlaška", 2}, {"Savska", 18446744073709551615U}}, {"x"}};
}

// Four spellings of sample_shop(): compact in table order, shuffled with an unknown `extra` member
// and mixed list elements, fully positional, and spaced with blanks. Neighbouring literals join
// into one body, so a comma ends a body; dropping one would silently merge two bodies.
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
    // Stops the test before the dereference below when a body is refused. The streamed error
    // message is evaluated only on failure, when there is an error to show.
    ASSERT_TRUE(shop.has_value()) << body << ": " << shop.error().message;
    EXPECT_EQ(*shop, sample_shop()) << body;
  }
}

// The reader guesses each member from the order of the object before; lists
// whose elements change their order from one to the next must read alike.
TEST(JsonRecordRead, ElementsInChangingMemberOrdersReadAlike) {
  // Body and expected list grow side by side in one loop. With `i % 3` picking the form, no two
  // neighbouring elements share a member order, so a guess taken from the element before is wrong
  // somewhere in each later element.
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
      // This form spells the rating out as null while the one above leaves it out; both must give
      // an empty rating, which is why the expected record needs no separate treatment for them.
      case 1:
        body += concat({R"({"street":)", street, R"(,"rating":null,"shopId":)", id, "}"});
        break;
      default:
        body +=
            concat({R"({"tags":[],"shopId":)", id, R"(,"rating":-1e-7,"street":)", street, "}"});
        break;
    }
    // Built from `i` directly rather than from the text, so the expectation doesn't depend on any
    // reader. For i = 5 it is shop "5" with street number 5 and rating -1e-7, since 5 % 3 is 2.
    Shop shop{std::to_string(i), std::nullopt, {"S", static_cast<std::uint64_t>(i)}, {}, {}};
    if (i % 3 == 2) shop.rating = -1e-7;
    expected.push_back(shop);
  }
  body += "]";
  const auto shops = decode_record_list<Shop>(body);
  ASSERT_TRUE(shops.has_value()) << shops.error().message;
  EXPECT_EQ(*shops, expected);
}

// Used by the reading test and by the transcoding test, which must refuse the same bodies. A new
// entry needs just one fault in an otherwise good body, or a failure would no longer show which
// rule was kept.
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
  // The null holds the place of `rating`, because a positional member is known only by its index.
  // `branches` and `tags` follow `street`, so they can be dropped and come out as empty lists.
  ASSERT_TRUE(short_form.has_value());
  EXPECT_EQ(*short_form, (Shop{"s", std::nullopt, {"a", 1}, {}, {}}));
}

// A member in compact text is taken as the one run of bytes of the member
// guessed; with blanks around every token each name is read whole instead.
// Both must read a body alike, with the same error text, whichever member
// was guessed: each list carries the guess from element to element.
TEST(JsonRecordRead, CompactAndBlankSpacedBodiesReadAlike) {
  struct Case {
    const char* name;
    std::string prices;  // the list of Price, in compact text
    std::string error;   // empty: read
  };
  // Within a list, the first elements set up the guess and a later one departs from it. In the
  // second case, for example, the order goes from priceWoTax, price, p to price, p, priceWoTax, so
  // the names that are prefixes of others are met at different guesses.
  const std::vector<Case> cases = {
      {"in table order",
       R"([{"price":1,"priceWoTax":2,"p":"a"},{"price":3,"priceWoTax":4,"p":"b"}])", ""},
      {"a name that starts the next one's, order changing",
       R"([{"priceWoTax":2,"price":1,"p":"a"},{"price":3,"p":"b","priceWoTax":4},)"
       R"({"p":"c","priceWoTax":null},{"priceWoTax":5,"p":"d"}])",
       ""},
      {"first member not the guessed one",
       R"([{"p":"a","priceWoTax":1},{"priceWoTax":2,"p":"b"},{"price":3,"priceWoTax":4,"p":"c"}])",
       ""},
      {"unknown members that start like known ones",
       R"([{"pr":0,"price":1,"prices":[],"priceWoTa":2,"priceWoTax":3,"p":"a","pp":null,)"
       R"("priceWoTaxes":{"x":[1]},"P":"b"}])",
       ""},
      {"an escaped name", R"([{"pr\u0069ce":1,"priceWoTax":2,"\u0070":"a"}])", ""},
      {"positional and object forms mixed",
       R"([[1,2,"a"],{"priceWoTax":2,"p":"b"},[null,null,"c"],{"price":3,"priceWoTax":4,"p":"d"}])",
       ""},
      {"a duplicate of the guessed member",
       R"([{"price":1,"priceWoTax":2,"p":"a"},{"price":1,"price":2,"priceWoTax":2,"p":"b"}])",
       "duplicate field `price`"},
      {"a duplicate of a name that starts another",
       R"([{"p":"a","price":1,"priceWoTax":2,"p":"b"}])", "duplicate field `p`"},
      {"a duplicate by an escaped name", R"([{"p":"a","\u0070":"b","priceWoTax":2}])",
       "duplicate field `p`"},
      {"one required member missing", R"([{"price":1,"priceWoTax":2}])", "missing field `p`"},
      {"the first missing in table order named", R"([{"price":1}])", "missing field `priceWoTax`"},
      {"an empty object", R"([{"priceWoTax":1,"p":"a"},{}])", "missing field `priceWoTax`"},
      {"positional form too short", R"([[1,2]])", "array too short: field `p` is missing"},
      {"a comma before the end", R"([{"priceWoTax":1,"p":"a",}])", "expected a member name"},
      {"a comma before the first member", R"([{,"priceWoTax":1,"p":"a"}])",
       "expected a member name"},
      {"no colon", R"([{"priceWoTax" 1,"p":"a"}])", "expected ':' after a member name"},
      {"two separators", R"([{"priceWoTax":1,,"p":"a"}])", "expected a member name"},
      {"no separator", R"([{"priceWoTax":1 "p":"a"}])", "expected ',' or '}' in object"},
      {"cut inside a name", R"([{"priceWoTax":1,"p)", "unterminated string"},
      {"no value", R"([{"priceWoTax":1,"p":}])", "expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases hold only the list; the object around it is added here, so the error expected for
    // a broken list must come through the enclosing record unchanged.
    const std::string compact = R"({"prices":)" + c.prices + "}";
    const std::string spaced = test_support::blank_spaced_json(compact);
    const auto read = decode_record<PriceList>(compact);
    const auto spaced_read = decode_record<PriceList>(spaced);
    // The outcome is settled before the two messages or the two records are compared, as only one
    // of them exists. The message is streamed only when the read failed.
    ASSERT_EQ(read.has_value(), c.error.empty()) << (read ? "" : read.error().message);
    ASSERT_EQ(spaced_read.has_value(), read.has_value()) << spaced;
    if (!read) {
      EXPECT_EQ(read.error().message, c.error);
      EXPECT_EQ(spaced_read.error().message, c.error) << spaced;
      continue;
    }
    EXPECT_EQ(*spaced_read, *read) << spaced;
    // The text to match comes from writing the decoded record, so transcoding is held to the
    // result of the two-step way rather than to a text typed by hand.
    std::string expected;
    write_record(expected, *read);
    for (const std::string* body : {&compact, &spaced}) {
      // A new reader and an empty text for each body: a reader is used up by one pass, and
      // transcoding appends to what the string already holds.
      RecordReader context(*body);
      std::string text;
      ASSERT_TRUE(transcode_record<PriceList>(context, text) &&
                  context.succeeded(context.reader.finish()))
          << *body;
      EXPECT_EQ(text, expected) << *body;
    }
  }
}

// Members in table order are taken as one sequence of steps, each
// member's run in turn; at the first thing that is not the next run the
// general loop goes on from there. The compact body (the sequence as far as
// it goes) and the blank-spaced one (the loop from the first member) must
// read alike, with the same error text, wherever the sequence stops.
TEST(JsonRecordRead, TableOrderSequenceHandsOverAlikeAtEveryPlace) {
  // `cut` marks shops whose text breaks off. It decides which lists can be built around them
  // below, and their errors are those of text that ends too early.
  struct Case {
    const char* name;
    std::string shop;   // one Shop, in compact text
    std::string error;  // empty: read
    bool cut = false;   // the body ends inside the shop
  };
  // The one required member that stands in the middle of the table. Placing this piece before,
  // between or after the others moves the point where the sequence stops, without changing the
  // street itself.
  const std::string street = R"("street":{"name":"a","no":1})";
  // The cases move the stopping point from the first member to past the last. With shopId, tags,
  // rating, street, for example, `tags` jumps ahead in the table, and the earlier members `rating`
  // and `street` must still be accepted after it. Duplicates are placed both within the sequence
  // and after it, so a member taken by the sequence must count as seen in the loop too.
  const std::vector<Case> cases = {
      {"all members in table order",
       R"({"shopId":"s","rating":2,)" + street + R"(,"branches":[["b",2]],"tags":["t"]})", ""},
      {"optional and omittable members absent", R"({"shopId":"s",)" + street + "}", ""},
      {"only the last omittable member", R"({"shopId":"s",)" + street + R"(,"tags":[]})", ""},
      {"an optional member as the first one", R"({"rating":null,"shopId":"s",)" + street + "}", ""},
      {"handed over at the first member", "{" + street + R"(,"shopId":"s"})", ""},
      {"handed over in the middle", R"({"shopId":"s","tags":["t"],"rating":1,)" + street + "}", ""},
      {"handed over at the last member",
       R"({"shopId":"s","rating":1,)" + street + R"(,"tags":[],"branches":[]})", ""},
      {"an unknown member in the middle",
       R"({"shopId":"s","x":{"shopId":1},"rating":1,)" + street + "}", ""},
      {"an unknown member after all", R"({"shopId":"s",)" + street + R"(,"tags":[],"x":1})", ""},
      {"a skipped optional member after all", R"({"shopId":"s",)" + street + R"(,"rating":3})", ""},
      {"blanks before the end", R"({"shopId":"s",)" + street + " }", ""},
      {"blanks in the middle", R"({"shopId":"s", "rating":1,)" + street + "}", ""},
      {"an escaped name in the middle", R"({"shopId":"s","r\u0061ting":1,)" + street + "}", ""},
      {"a duplicate right after the sequence",
       R"({"shopId":"s","rating":1,)" + street + R"(,"branches":[],"tags":[],"tags":[]})",
       "duplicate field `tags`"},
      {"a duplicate of the first member after the sequence",
       R"({"shopId":"s",)" + street + R"(,"shopId":"t"})", "duplicate field `shopId`"},
      {"a duplicate inside the sequence", R"({"shopId":"s","rating":1,"rating":2,)" + street + "}",
       "duplicate field `rating`"},
      {"a required member missing at the end", R"({"shopId":"s","rating":1})",
       "missing field `street`"},
      {"a required member missing in the middle", R"({"shopId":"s","tags":[]})",
       "missing field `street`"},
      {"an empty object", "{}", "missing field `shopId`"},
      {"a fault in a value of the sequence", R"({"shopId":"s","rating":"1",)" + street + "}",
       "invalid number"},
      {"a comma before the end", R"({"shopId":"s",)" + street + ",}", "expected a member name"},
      {"cut inside the first run", R"({"shop)", "unterminated string", true},
      {"cut inside a later run", R"({"shopId":"s","rat)", "unterminated string", true},
      {"cut after a run", R"({"shopId":"s","rating":)", "unexpected end of text, expected a value",
       true},
      {"cut before the end", R"({"shopId":"s",)" + street, "unterminated object", true},
      {"positional form", R"(["s",1,["a",1]])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Twice in a list, and after a shop in another order, so that the
    // guess of the loop has been both table order and otherwise.
    const std::string other = R"({"tags":[],)" + street + R"(,"shopId":"o"})";
    // A cut shop has to be the last thing in its body, so it gets no closing bracket and no second
    // copy after it. Anything appended would continue the broken token and change the error:
    // `{"shop` followed by more text need not be an unterminated string.
    const std::vector<std::string> bodies =
        c.cut ? std::vector<std::string>{"[" + c.shop, "[" + other + "," + c.shop}
              : std::vector<std::string>{"[" + c.shop + "]", "[" + c.shop + "," + c.shop + "]",
                                         "[" + other + "," + c.shop + "]"};
    for (const std::string& compact : bodies) {
      const std::string spaced = test_support::blank_spaced_json(compact);
      const auto read = decode_record_list<Shop>(compact);
      const auto spaced_read = decode_record_list<Shop>(spaced);
      ASSERT_EQ(read.has_value(), c.error.empty()) << compact;
      ASSERT_EQ(spaced_read.has_value(), read.has_value()) << spaced;
      if (!read) {
        EXPECT_EQ(read.error().message, c.error) << compact;
        EXPECT_EQ(spaced_read.error().message, c.error) << spaced;
        continue;
      }
      EXPECT_EQ(*spaced_read, *read) << spaced;
      for (const std::string* body : {&compact, &spaced}) {
        const auto shops = decode_record_list<Shop>(*body);
        ASSERT_TRUE(shops.has_value());
        std::string expected;
        JsonTextAppender out(expected);
        // The shops are written back to back with no brackets or commas. That is not a JSON list,
        // but the transcoding loop below leaves them out as well, so the two texts can be compared
        // byte for byte.
        for (const Shop& shop : *shops) write_record(out, shop);
        // Flushed before `expected` is compared, so that nothing the appender may still hold is
        // left out. The transcoded text needs the same step.
        out.flush();
        RecordReader context(*body);
        std::string text;
        JsonTextAppender transcoded(text);
        ASSERT_TRUE(context.succeeded(context.reader.begin_array()));
        // The array is walked by hand with a single context, so the state kept from one shop is in
        // place for the next. next_element must come before each record: it takes the separator,
        // and reports false at the closing bracket.
        for (;;) {
          auto more = context.reader.next_element();
          ASSERT_TRUE(more.has_value());
          if (!*more) break;
          ASSERT_TRUE(detail::transcode_record_into<Shop>(context, transcoded)) << *body;
        }
        transcoded.flush();
        EXPECT_EQ(text, expected) << *body;
      }
    }
  }
}

// The filled shop checks order and names, the default one that nothing is dropped: omittable lists
// appear as `[]`, an empty rating as null, an empty text as "". In byte order `shop_id` precedes
// `street`, as 'h' sorts before 't'.
TEST(JsonRecordWrite, AnswerNamesInByteOrderWithEveryMember) {
  std::string text = "[";
  JsonTextAppender out(text);
  write_record(out, sample_shop());
  // write_record adds only the record itself, so the caller supplies the commas and brackets,
  // through the same appender to keep the pieces in order.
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
  // Mostly number spellings: 5.00 and 100.10 must come out as write_record prints the value read,
  // not as the body spelled them, while `01` and `2.` must be refused. The bodies with \x7f, \x01
  // and \xc3 are ordinary literals, because a raw string would keep the escape as plain
  // characters.
  bodies.insert(bodies.end(), {
                                  R"(["s",null,["a",1]])",
                                  R"(["s\u00e9 \"q\"\\",2.50,["\t",0],[],["\/"]])",
                                  R"({"shopId":"x","rating":-0,"street":["",1]})",
                                  R"({"shopId":"x","rating":1e-7,"street":["",1]})",
                                  R"({"shopId":"x","rating":0.000001,"street":["",1]})",
                                  R"({"shopId":"x","rating":12345678901234567,"street":["",1]})",
                                  R"({"shopId":"x","rating":3,"street":["",1],"tags":[]})",
                                  R"({"shopId":"x","rating":5.00,"street":["",1]})",
                                  R"({"shopId":"x","rating":100.10,"street":["",1]})",
                                  R"({"shopId":"x","rating":-0.0,"street":["",1]})",
                                  R"({"shopId":"x","rating":0.000010,"street":["",1]})",
                                  R"({"shopId":"x","rating":1E2,"street":["",1]})",
                                  R"({"shopId":"x","rating":1234567890123456,"street":["",1]})",
                                  R"({"shopId":"x","rating":01,"street":["",1]})",
                                  R"({"shopId":"x","rating":2.,"street":["",1]})",
                                  R"({"shopId":"x","rating": 29.55 ,"street":["",1]})",
                                  R"({"shopId":"x","rating": null ,"street":["",1]})",
                                  R"({"shopId":"x","rating":nul,"street":["",1]})",
                                  R"({"shopId":"x","rating":nullx,"street":["",1]})",
                                  R"({"shopId":"x","rating":null"street":["",1]})",
                                  R"({"shopId":"x""rating":1,"street":["",1]})",
                                  R"({"shopId":"a\u0041\"","street":["\u00e9",1]})",
                                  "{\"shopId\":\"\x7f\",\"street\":[\"\x01\",1]}",
                                  "{\"shopId\":\"\xc3\",\"street\":[\"\",1]}",
                                  R"({"shopId":"x","street":["",1],"rating":"4"})",
                                  R"({"shopId":"x","street":["",1],"branches":[7]})",
                              });
  for (const std::string& body : bodies) {
    const auto shop = decode_record<Shop>(body);
    RecordReader context(body);
    // Starting from "[" shows that transcoding appends and leaves earlier text alone. After a
    // failure the loop goes on without looking at the string, so no promise is tested about what a
    // failed call leaves in it.
    std::string text = "[";
    const bool read =
        transcode_record<Shop>(context, text) && context.succeeded(context.reader.finish());
    ASSERT_EQ(read, shop.has_value()) << body;
    // A selection of every member changes nothing.
    RecordReader whole_context(body);
    std::string whole_text = "[";
    // A default-constructed MemberSelection keeps the whole record. That differs from
    // select_members with an empty list of paths, which keeps nothing and writes `{}`.
    EXPECT_EQ(transcode_record<Shop>(whole_context, whole_text, MemberSelection{}) &&
                  whole_context.succeeded(whole_context.reader.finish()),
              read)
        << body;
    if (!read) continue;
    std::string expected = "[";
    JsonTextAppender out(expected);
    write_record(out, *shop);
    out.flush();
    EXPECT_EQ(text, expected) << body;
    EXPECT_EQ(whole_text, expected) << body;
  }
}

// The text of `body` with the members `paths` name, or nothing when either
// the paths or the body are refused.
std::optional<std::string> selected_text(const std::vector<std::string>& paths,
                                         const std::string& body) {
  // Paths are resolved against the layout before the body is touched, so a refused path gives
  // nothing whatever the body holds.
  const auto selection = select_members<Mall>(paths);
  if (!selection) return std::nullopt;
  RecordReader context(body);
  std::string text;
  // finish() is asked only after the record was transcoded, and it makes trailing text or a
  // missing end count as a refusal even though the record's own text is already written.
  if (!transcode_record<Mall>(context, text, *selection) ||
      !context.succeeded(context.reader.finish())) {
    return std::nullopt;
  }
  return text;
}

// Written with a selection, a record keeps the members that its paths name,
// at every depth, in each element of a list and inside an optional; the
// members left out are read all the same, so the same bodies fail.
TEST(JsonRecordTranscode, WritesOnlyTheMembersASelectionKeeps) {
  // The second shop is positional and stops after its street, with a null rating. It therefore
  // supplies the defaults that the cases expect, `[]` for its lists and null for its rating, next
  // to a first shop that has them all.
  const std::string mall =
      R"({"name":"M","shops":[{"shopId":"s1","rating":4.5,"street":{"name":"Ilica","no":7},)"
      R"("branches":[{"name":"V","no":2},{"no":3,"name":"S"}],"tags":["x"]},)"
      R"(["s2",null,["Savska",1]]],"parking":{"name":"P","no":9}})";
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::string body;
    std::optional<std::string> text;  // none: refused
  };
  // Paths use answer names and pass through lists without an index. `shops.street.number` with
  // `parking.name` keeps one number in each shop, and `parking` is written first although it was
  // named second. Naming a part and the whole, in either order, keeps the whole. An optional
  // record that is missing stays as null when only a part of it was asked for.
  const std::vector<Case> cases = {
      {"a member at the top", {"name"}, mall, R"({"name":"M"})"},
      {"a member of each element",
       {"shops.shop_id"},
       mall,
       R"({"shops":[{"shop_id":"s1"},{"shop_id":"s2"}]})"},
      {"three deep and in an optional, in answer order",
       {"shops.street.number", "parking.name"},
       mall,
       R"({"parking":{"name":"P"},"shops":[{"street":{"number":7}},{"street":{"number":1}}]})"},
      {"a list in each element of a list, left out in one",
       {"shops.branches.number"},
       mall,
       R"({"shops":[{"branches":[{"number":2},{"number":3}]},{"branches":[]}]})"},
      {"missing members as their defaults",
       {"shops.tags", "shops.rating"},
       mall,
       R"({"shops":[{"rating":4.5,"tags":["x"]},{"rating":null,"tags":[]}]})"},
      {"named twice, and whole after a part",
       {"parking.name", "parking", "parking.name", "name", "name"},
       mall,
       R"({"name":"M","parking":{"name":"P","number":9}})"},
      {"a part after the whole",
       {"shops.street", "shops.street.name"},
       mall,
       R"({"shops":[{"street":{"name":"Ilica","number":7}},{"street":{"name":"Savska","number":1}}]})"},
      {"no paths", {}, mall, "{}"},
      {"an optional record missing",
       {"parking.name", "shops.shop_id"},
       R"({"name":"M","shops":[]})",
       R"({"parking":null,"shops":[]})"},
      {"an optional record null",
       {"parking.number"},
       R"({"name":"M","shops":[],"parking":null})",
       R"({"parking":null})"},
      {"the positional form",
       {"parking.number"},
       R"(["M",[],{"no":1,"name":"P"}])",
       R"({"parking":{"number":1}})"},
      {"a bad member left out", {"name"}, R"({"name":"M","shops":[{"shopId":1}]})", std::nullopt},
      {"a bad member inside a kept record",
       {"parking.name"},
       R"({"name":"M","shops":[],"parking":{"name":"P","no":-1}})",
       std::nullopt},
      {"a duplicate member left out",
       {"parking"},
       R"({"name":"M","name":"N","shops":[]})",
       std::nullopt},
      {"a required member missing", {"name"}, R"({"name":"M"})", std::nullopt},
      {"the body cut short", {"name"}, mall.substr(0, mall.size() - 1), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing optionals covers both outcomes at once: a refused body equals only an empty
    // expectation, and a text must match exactly.
    EXPECT_EQ(selected_text(c.paths, c.body), c.text);
    // The body fails only where reading it fails.
    if (!c.text && select_members<Mall>(c.paths)) {
      // Decoding the full record must refuse the body too, which ties the refusal to the body and
      // not to the selection. It matters most for faults in members that the paths leave out, such
      // as the numeric shopId when only `name` is kept.
      EXPECT_FALSE(decode_record<Mall>(c.body).has_value());
    }
  }
}

TEST(JsonMemberSelection, RefusesPathsThatNameNoMember) {
  struct Case {
    std::vector<std::string> paths;
    std::string refused;  // the first path refused
  };
  // Empty steps, wrong case and steps below a plain value are refused: `shops.tags` is a list of
  // texts, so `shops.tags.x` leads nowhere. `shop_id` alone fails because it exists only under
  // `shops`. Having accepted `parking` as a whole does not excuse `parking.floor` after it.
  const std::vector<Case> cases = {
      {{""}, ""},
      {{"."}, "."},
      {{"name."}, "name."},
      {{".name"}, ".name"},
      {{"Name"}, "Name"},
      {{"shopId"}, "shopId"},  // a wire name, not an answer name
      {{"shop_id"}, "shop_id"},
      {{"name.length"}, "name.length"},
      {{"shops.tags.x"}, "shops.tags.x"},
      {{"shops..shop_id"}, "shops..shop_id"},
      {{"shops.street.number.x"}, "shops.street.number.x"},
      {{"parking", "parking.floor"}, "parking.floor"},
      {{"name", "nope", "also.none"}, "nope"},
  };
  for (const Case& c : cases) {
    const auto selection = select_members<Mall>(c.paths);
    ASSERT_FALSE(selection.has_value()) << c.refused;
    // The error is the refused path itself, unchanged, and the first one in the caller's order:
    // for `name`, `nope`, `also.none` it is `nope`.
    EXPECT_EQ(selection.error(), c.refused);
  }
  // Paths come in table order with answer names, a record or list before the members inside it, so
  // `parking` is last here though it is written before `shops` in an answer. A change to any of
  // the layouts for Mall, Shop or Street changes this list.
  EXPECT_EQ(
      member_paths<Mall>(),
      (std::vector<std::string>{"name", "shops", "shops.shop_id", "shops.rating", "shops.street",
                                "shops.street.name", "shops.street.number", "shops.branches",
                                "shops.branches.name", "shops.branches.number", "shops.tags",
                                "parking", "parking.name", "parking.number"}));
  // Every path it lists is taken.
  EXPECT_TRUE(select_members<Mall>(member_paths<Mall>()).has_value());
}

}  // namespace
}  // namespace valmora::json
