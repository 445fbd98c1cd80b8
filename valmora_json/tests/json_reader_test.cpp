#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_reader.hpp"

namespace valmora::json {
namespace {

// Reads the next member name of an object, failing the test when there is
// none.
std::string member_name(JsonReader& reader) {
  auto name = reader.next_member();
  EXPECT_TRUE(name) << name.error().message;
  // The two tests differ: !name is a reading error, while !*name is a proper end of the object.
  // Both end here with an empty string, so a caller's comparison fails too instead of
  // dereferencing nothing.
  if (!name || !*name) {
    ADD_FAILURE() << "no member";
    return {};
  }
  // The view is copied, so the result does not depend on what the reader does next.
  return std::string(**name);
}

TEST(JsonReaderTest, WalksAnObjectReadingSomeMembersAndSkippingOthers) {
  const std::string text = R"( {"jsonrpc":"2.0","extra":[{"deep":[1,2,{"x":null}]},"s"],
      "id":7,"method":"m\u00e9","params":{"on":true,"list":[-1,2.5]}} )";
  JsonReader reader(text);
  ASSERT_TRUE(reader.begin_object());
  EXPECT_EQ(member_name(reader), "jsonrpc");
  ASSERT_TRUE(reader.skip_value());
  EXPECT_EQ(member_name(reader), "extra");
  ASSERT_TRUE(reader.skip_value());
  EXPECT_EQ(member_name(reader), "id");
  auto id = reader.read_number();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->kind, JsonNumber::Kind::Unsigned);
  EXPECT_EQ(id->unsigned_value, 7U);
  EXPECT_EQ(member_name(reader), "method");
  EXPECT_EQ(*reader.read_string(), "m\xc3\xa9");
  EXPECT_EQ(member_name(reader), "params");
  // Peeking consumes nothing: begin_object still finds the brace afterwards.
  ASSERT_EQ(*reader.peek_kind(), JsonKind::Object);
  ASSERT_TRUE(reader.begin_object());
  EXPECT_EQ(member_name(reader), "on");
  EXPECT_EQ(*reader.read_bool(), true);
  EXPECT_EQ(member_name(reader), "list");
  ASSERT_TRUE(reader.begin_array());
  std::vector<double> list;
  // next_element runs before each element, the first included, and its false answer is also what
  // consumes the closing bracket. Leaving the loop therefore puts the reader back in params, ready
  // for next_member.
  for (;;) {
    auto more = reader.next_element();
    ASSERT_TRUE(more);
    if (!*more) break;
    // The two elements are of different kinds, -1 Signed and 2.5 Double; as_double gives both as a
    // double.
    list.push_back(reader.read_number()->as_double());
  }
  EXPECT_EQ(list, (std::vector<double>{-1.0, 2.5}));
  auto end = reader.next_member();
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);  // end of params
  end = reader.next_member();
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);  // end of the request
  EXPECT_TRUE(reader.finish());
  // The text ends in a blank after the last brace, so the offset equals the size only when
  // trailing blanks are consumed as well.
  EXPECT_EQ(reader.offset(), text.size());
}

TEST(JsonReaderTest, TellsTheKindOfTheNextValue) {
  // A lone "[" or "{" is enough for an answer: peek_kind does not check that the value is
  // complete. Leading blanks are passed over.
  const std::vector<std::pair<std::string, JsonKind>> cases = {
      {" null", JsonKind::Null}, {"true", JsonKind::Boolean}, {"false", JsonKind::Boolean},
      {"-1", JsonKind::Number},  {"0", JsonKind::Number},     {"\"\"", JsonKind::String},
      {"\n[", JsonKind::Array},  {"{", JsonKind::Object},
  };
  for (const auto& [text, kind] : cases) {
    JsonReader reader(text);
    auto peeked = reader.peek_kind();
    ASSERT_TRUE(peeked) << text;
    EXPECT_EQ(*peeked, kind) << text;
  }
  // Texts that cannot start a value give an error instead of a kind. JSON has no leading plus sign
  // and no single-quoted strings, and an empty or blank text has no value to tell of.
  for (std::string text : {"", "  ", "x", "+1", "]", "'a'"}) {
    JsonReader reader(text);
    EXPECT_FALSE(reader.peek_kind()) << text;
  }
}

TEST(JsonReaderTest, MemberNamesAreViewedInPlaceUnlessEscaped) {
  const std::string text = R"({"plain":1,"esc\naped":2,"\u00e9":3,"":4})";
  JsonReader reader(text);
  ASSERT_TRUE(reader.begin_object());

  auto name = reader.next_member();
  ASSERT_TRUE(name && *name);
  EXPECT_EQ(**name, "plain");
  // Comparing addresses proves that nothing was copied: the name starts after the brace and the
  // quote, at offset 2. Such a view points into the caller's text, which must outlive it.
  EXPECT_EQ((*name)->data(), text.data() + 2);
  ASSERT_TRUE(reader.skip_value());

  name = reader.next_member();
  ASSERT_TRUE(name && *name);
  // The two characters \n of the text become one line feed, so this name cannot be a view of the
  // text as written.
  EXPECT_EQ(**name, "esc\naped");
  ASSERT_TRUE(reader.skip_value());

  name = reader.next_member();
  ASSERT_TRUE(name && *name);
  EXPECT_EQ(**name, "\xc3\xa9");
  ASSERT_TRUE(reader.skip_value());

  name = reader.next_member();
  ASSERT_TRUE(name && *name);
  // An empty name is still a member. It is a present optional holding "", distinct from the empty
  // optional that marks the end of the object.
  EXPECT_EQ(**name, "");
  ASSERT_TRUE(reader.skip_value());
  EXPECT_FALSE(*reader.next_member());
}

// take_member takes only a member written exactly as named, right after its
// separator; anything else is left, untouched, to next_member.
TEST(JsonReaderTest, TakeMemberTakesOnlyTheExactName) {
  struct Case {
    std::string text;                 // an object whose first member is "a"
    bool taken;                       // take_member("price") takes the second member
    std::optional<std::string> name;  // else what next_member reads; nullopt: it fails
  };
  const std::vector<Case> cases = {
      {R"({"a":1,"price":2})", true, std::nullopt},
      {R"({"a":1,"price":)", true, std::nullopt},
      {R"({"a":1 , "price" : 2})", true, std::nullopt},
      {"{\n  \"a\": 1,\n  \"price\":\t2\n}", true, std::nullopt},
      {R"({"a":1 ,)", false, std::nullopt},
      {R"({"a":1, "price" )", false, std::nullopt},
      {R"({"a":1,"prices":2})", false, "prices"},
      {R"({"a":1,"pric":2})", false, "pric"},
      {R"({"a":1,"Price":2})", false, "Price"},
      {R"({"a":1,"price\u0073":2})", false, "prices"},
      {R"({"a":1,"pr\u0069ce":2})", false, "price"},
      {R"({"a":1 "price":2})", false, std::nullopt},
      {R"({"a":1,,"price":2})", false, std::nullopt},
      {R"({"a":1,"price"2})", false, std::nullopt},
      {R"({"a":1,"price)", false, std::nullopt},
      {R"({"a":1,"a_longer_name_than_eight":2})", false, "a_longer_name_than_eight"},
  };
  for (const Case& c : cases) {
    JsonReader reader(c.text);
    ASSERT_TRUE(reader.begin_object()) << c.text;
    ASSERT_TRUE(reader.take_member("a")) << c.text;
    ASSERT_TRUE(reader.skip_value()) << c.text;
    EXPECT_EQ(reader.take_member("price"), c.taken) << c.text;
    // Nothing more is read after a match, because one of these texts stops at the colon.
    if (c.taken) continue;
    // This works only if the refusal consumed nothing. Had take_member kept the comma, next_member
    // would miss its separator and fail on the well-formed texts too.
    auto name = reader.next_member();
    if (!c.name) {
      EXPECT_FALSE(name) << c.text;
      continue;
    }
    ASSERT_TRUE(name && *name) << c.text;
    EXPECT_EQ(**name, *c.name) << c.text;
  }

  // Long names compare whole, the overlapping last eight bytes included.
  const std::string long_text = R"({"a_longer_name_than_eight":1,"a_longer_name_than_eighT":2})";
  // The first two names differ from the real one in just the last or the first byte. The third
  // call then succeeds on the same reader, which shows that both refusals left it in place.
  JsonReader long_reader(long_text);
  ASSERT_TRUE(long_reader.begin_object());
  EXPECT_FALSE(long_reader.take_member("a_longer_name_than_eighT"));
  EXPECT_FALSE(long_reader.take_member("A_longer_name_than_eight"));
  EXPECT_TRUE(long_reader.take_member("a_longer_name_than_eight"));

  // Not before the previous value is read, not outside an object, not at
  // the end of one.
  const std::string text = R"({"a":1,"price":[2]})";
  JsonReader reader(text);
  EXPECT_FALSE(reader.take_member("a"));
  ASSERT_TRUE(reader.begin_object());
  ASSERT_TRUE(reader.take_member("a"));
  EXPECT_FALSE(reader.take_member("price"));
  ASSERT_TRUE(reader.skip_value());
  ASSERT_TRUE(reader.take_member("price"));
  ASSERT_TRUE(reader.begin_array());
  // This checks only that the call did not fail, not that there is an element. The same assertion
  // further down passes on the closing bracket, where the answer is false and the array ends.
  ASSERT_TRUE(reader.next_element());
  EXPECT_FALSE(reader.take_member("price"));
  ASSERT_TRUE(reader.skip_value());
  ASSERT_TRUE(reader.next_element());
  EXPECT_FALSE(reader.take_member("price"));
  auto end = reader.next_member();
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);
  EXPECT_TRUE(reader.finish());
}

// Member names and runs are compared by word-sized loads that overlap:
// a difference at any place of a run of any size must show.
TEST(JsonReaderTest, SameBytesSeesADifferenceAnywhere) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t size = 0; size <= text.size(); ++size) {
    EXPECT_TRUE(detail::same_bytes(text.data(), std::string(text).data(), size)) << size;
    for (std::size_t place = 0; place < size; ++place) {
      std::string other = text;
      other[place] = '"';
      EXPECT_FALSE(detail::same_bytes(text.data(), other.data(), size)) << size << " " << place;
    }
  }
}

// take_member_run takes a member where take_member's test of compact text
// would, to the same offset, and leaves anything else (blanks, other
// names, a run cut by the end of the text) untouched, as if never tried.
TEST(JsonReaderTest, TakeMemberRunTakesWhatTheCompactNameTestTakes) {
  struct Case {
    std::string text;  // an object; `later`: its first member is "a"
    bool later;        // the run is tried after a first member, not as the first
    bool taken;        // take_member_run(`,"price":`) takes it
  };
  const std::vector<Case> cases = {
      {R"({"a":1,"price":2})", true, true},
      {R"({"a":1,"price":)", true, true},
      {R"({"a":1,"price")", true, false},
      {R"({"a":1,"pri)", true, false},
      {R"({"a":1,)", true, false},
      {R"({"a":1)", true, false},
      {R"({"a":1 ,"price":2})", true, false},
      {R"({"a":1, "price":2})", true, false},
      {R"({"a":1,"price" :2})", true, false},
      {R"({"a":1,"prices":2})", true, false},
      {R"({"a":1,"pric":2})", true, false},
      {R"({"a":1,"price\u0073":2})", true, false},
      {R"({"a":1,"pr\u0069ce":2})", true, false},
      {R"({"a":1"price":2})", true, false},
      {R"({"a":1,,"price":2})", true, false},
      {R"({"a":1})", true, false},
      {R"({"price":2})", false, true},
      {R"({"price":)", false, true},
      {R"({"price")", false, false},
      {R"({,"price":2})", false, false},
      {R"({ "price":2})", false, false},
      {R"({"prices":2})", false, false},
      {R"({})", false, false},
  };
  for (const Case& c : cases) {
    JsonReader run_reader(c.text);
    JsonReader name_reader(c.text);
    for (JsonReader* reader : {&run_reader, &name_reader}) {
      ASSERT_TRUE(reader->begin_object()) << c.text;
      if (c.later) {
        ASSERT_TRUE(reader->take_member("a")) << c.text;
        ASSERT_TRUE(reader->skip_value()) << c.text;
      }
    }
    const std::size_t before = run_reader.offset();
    EXPECT_EQ(run_reader.take_member_run(R"(,"price":)"), c.taken) << c.text;
    const bool name_taken = name_reader.take_member("price");
    if (c.taken) {
      EXPECT_TRUE(name_taken) << c.text;
      EXPECT_EQ(run_reader.offset(), name_reader.offset()) << c.text;
      continue;
    }
    EXPECT_EQ(run_reader.offset(), before) << c.text;
    // Untouched: the reader goes on as one that never tried.
    EXPECT_EQ(run_reader.take_member("price"), name_taken) << c.text;
    EXPECT_EQ(run_reader.offset(), name_reader.offset()) << c.text;
    if (name_taken) continue;
    auto run_name = run_reader.next_member();
    auto name = name_reader.next_member();
    ASSERT_EQ(run_name.has_value(), name.has_value()) << c.text;
    if (name) {
      EXPECT_EQ(*run_name, *name) << c.text;
    } else {
      EXPECT_EQ(run_name.error().message, name.error().message) << c.text;
    }
  }

  // Long names compare whole, the overlapping last eight bytes included.
  const std::string long_text = R"({"a_longer_name_than_eight":1})";
  JsonReader long_reader(long_text);
  ASSERT_TRUE(long_reader.begin_object());
  EXPECT_FALSE(long_reader.take_member_run(R"(,"a_longer_name_than_eighT":)"));
  EXPECT_FALSE(long_reader.take_member_run(R"(,"A_longer_name_than_eight":)"));
  EXPECT_TRUE(long_reader.take_member_run(R"(,"a_longer_name_than_eight":)"));

  // Not before the previous value is read, nor inside an array.
  const std::string text = R"({"a":[1,"price":2]})";
  JsonReader reader(text);
  ASSERT_TRUE(reader.begin_object());
  ASSERT_TRUE(reader.take_member_run(R"(,"a":)"));
  EXPECT_FALSE(reader.take_member_run(R"(,"price":)"));
  ASSERT_TRUE(reader.begin_array());
  ASSERT_TRUE(reader.next_element());
  ASSERT_TRUE(reader.skip_value());
  EXPECT_FALSE(reader.take_member_run(R"(,"price":)"));
}

// take_object_start and take_object_end take a brace only where
// begin_object and next_member would; anything else is left to them.
TEST(JsonReaderTest, TakeObjectStartAndEndTakeOnlyABraceDueThere) {
  struct Case {
    std::string text;
    bool started;  // take_object_start takes the first value's "{"
  };
  const std::vector<Case> starts = {
      {"{}", true}, {" \n{}", true}, {"[]", false}, {R"("{")", false}, {"", false}, {"}", false},
  };
  for (const Case& c : starts) {
    JsonReader reader(c.text);
    JsonReader plain(c.text);
    EXPECT_EQ(reader.take_object_start(), c.started) << c.text;
    auto begun = plain.begin_object();
    EXPECT_EQ(begun.has_value(), c.started) << c.text;
    if (!c.started) {
      auto kind = reader.peek_kind();
      auto plain_kind = JsonReader(c.text).peek_kind();
      ASSERT_EQ(kind.has_value(), plain_kind.has_value()) << c.text;
      if (kind) {
        EXPECT_EQ(*kind, *plain_kind) << c.text;
      }
      continue;
    }
    EXPECT_EQ(reader.offset(), plain.offset()) << c.text;
    // Inside the object, no value is due: no second start.
    EXPECT_FALSE(reader.take_object_start()) << c.text;
    EXPECT_TRUE(reader.take_object_end()) << c.text;
    EXPECT_TRUE(reader.finish()) << c.text;
  }

  struct EndCase {
    std::string text;  // an object whose first member is "a"
    bool ended;        // take_object_end takes its "}" after the member
  };
  const std::vector<EndCase> ends = {
      {R"({"a":1})", true}, {R"({"a":1 })", false}, {R"({"a":1,})", false},
      {R"({"a":1)", false}, {R"({"a":1]})", false},
  };
  for (const EndCase& c : ends) {
    JsonReader reader(c.text);
    ASSERT_TRUE(reader.begin_object()) << c.text;
    EXPECT_FALSE(reader.take_object_end()) << c.text;  // the value is due first
    ASSERT_TRUE(reader.take_member("a")) << c.text;
    ASSERT_TRUE(reader.skip_value()) << c.text;
    const std::size_t before = reader.offset();
    EXPECT_EQ(reader.take_object_end(), c.ended) << c.text;
    if (c.ended) {
      EXPECT_TRUE(reader.finish()) << c.text;
      continue;
    }
    EXPECT_EQ(reader.offset(), before) << c.text;
  }
  // Not the end of an array.
  JsonReader array_reader("[}");
  ASSERT_TRUE(array_reader.begin_array());
  EXPECT_FALSE(array_reader.take_object_end());
}

// An array walked element by element: by take_array_start and
// take_element_step where they settle it and begin_array and next_element
// where they do not, or by the latter alone, must see the same elements,
// end at the same place and fail alike.
std::string array_walk(std::string_view text, bool fast) {
  using Step = JsonReader::ElementStep;
  JsonReader reader(text);
  std::string walk;
  if (!(fast && reader.take_array_start())) {
    if (!reader.begin_array()) return "not an array";
  }
  for (;;) {
    Step step = fast ? reader.take_element_step() : Step::Unsettled;
    if (step == Step::Unsettled) {
      auto more = reader.next_element();
      if (!more) return walk + " failed: " + more.error().message;
      step = *more ? Step::Next : Step::Ended;
    }
    if (step == Step::Ended) break;
    if (!reader.skip_value()) return walk + " bad element";
    walk += " element@" + std::to_string(reader.offset());
  }
  return walk + (reader.finish() ? " end" : " text after");
}

TEST(JsonReaderTest, TakeArrayStartAndElementStepWalkAsBeginArrayAndNextElement) {
  const std::vector<std::string> texts = {
      "[]", "[1]", "[1,2,3]", " [ 1 , 2 ] ", "[1 ,2]",   "[ ]",       "[1,]",
      "[1", "[1,", "[1}",     "[1 2]",       "[[1],[]]", "[,1]",      "[]]",
      "{}", "",    "[\"a\"]", "[1]x",        "[\n1\n]",  "[null,{}]",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(array_walk(text, true), array_walk(text, false)) << text;
  }
  // Not inside an array, and where a value is due, nothing is settled.
  JsonReader object_reader(R"({"a":[]})");
  ASSERT_TRUE(object_reader.begin_object());
  EXPECT_EQ(object_reader.take_element_step(), JsonReader::ElementStep::Unsettled);
  ASSERT_TRUE(object_reader.take_member("a"));
  EXPECT_EQ(object_reader.take_element_step(), JsonReader::ElementStep::Unsettled);
  EXPECT_TRUE(object_reader.take_array_start());
  EXPECT_EQ(object_reader.take_element_step(), JsonReader::ElementStep::Ended);
}

// take_null consumes a null value only; anything else stays for a read that
// tells what it is or why it fails.
TEST(JsonReaderTest, TakeNullTakesOnlyANullValue) {
  struct Case {
    std::string text;
    bool taken;
    bool reads_as_number;  // when not taken: read_number() succeeds
  };
  const std::vector<Case> cases = {
      {"null", true, false}, {" \n null ", true, false}, {"1.5", false, true},
      {"nul", false, false}, {"nulx", false, false},     {"\"null\"", false, false},
      {"", false, false},    {"Null", false, false},     {"[null]", false, false},
  };
  for (const Case& c : cases) {
    JsonReader reader(c.text);
    EXPECT_EQ(reader.take_null(), c.taken) << c.text;
    if (c.taken) {
      EXPECT_TRUE(reader.finish()) << c.text;
      // The one value of the text is used up, so a second take is refused.
      EXPECT_FALSE(reader.take_null()) << c.text << ": a second value";
      continue;
    }
    // The read uses the same reader, so "1.5" succeeds only if take_null left the text untouched.
    // For "nul" or an empty text the read fails as well.
    EXPECT_EQ(reader.read_number().has_value(), c.reads_as_number) << c.text;
  }
  // Text after the literal is a fault of what follows, as with read_null.
  JsonReader trailing("nullx");
  EXPECT_TRUE(trailing.take_null());
  EXPECT_FALSE(trailing.finish());
}

TEST(JsonReaderTest, ReadStringAppends) {
  JsonReader reader(R"(["abc","d\"e"])");
  ASSERT_TRUE(reader.begin_array());
  std::string out = "x";
  ASSERT_TRUE(*reader.next_element());
  // This overload adds to the string it is given: "x", then "abc", then "d\"e" make "xabcd\"e". A
  // caller that reuses one buffer must clear it between reads.
  ASSERT_TRUE(reader.read_string(out));
  ASSERT_TRUE(*reader.next_element());
  ASSERT_TRUE(reader.read_string(out));
  EXPECT_EQ(out, "xabcd\"e");
}

// Strings whose special bytes sit at every offset around the 16-byte blocks
// that the scanner reads at once.
TEST(JsonReaderTest, DecodesStringsWithSpecialBytesAtAnyOffset) {
  struct Special {
    std::string raw;      // as written in the text
    std::string decoded;  // as read
  };
  const std::vector<Special> specials = {
      {"\\n", "\n"},
      {"\\\"", "\""},
      {"\\u20ac", "\xe2\x82\xac"},
      {"\\ud834\\udd1e", "\xf0\x9d\x84\x9e"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xe2\x82\xac\xe2\x82\xac", "\xe2\x82\xac\xe2\x82\xac"},
      {"\xf0\x9d\x84\x9e", "\xf0\x9d\x84\x9e"},
  };
  for (const auto& special : specials) {
    // The filler stays at 40 letters in total while the special part moves from offset 1 to 40, so
    // it starts at each position of a 16-byte block and also straddles block borders.
    for (std::size_t before = 0; before < 40; ++before) {
      const std::string prefix(before, 'a');
      const std::string suffix(40 - before, 'b');
      const std::string text = "\"" + prefix + special.raw + suffix + "\"";
      JsonReader reader(text);
      auto read = reader.read_string();
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(*read, prefix + special.decoded + suffix) << text;
      EXPECT_TRUE(reader.finish());
    }
  }
  // Bytes that are refused, at every offset.
  for (const std::string bad : {"\x01", "\n", "\x80", "\xc3", "\xed\xa0\x80", "\\q"}) {
    // The refused parts are two bare control characters, a continuation byte without a lead, a
    // lead byte followed by a letter, a surrogate encoded as UTF-8, and an unknown escape. Twenty
    // letters and a closing quote follow, so the failure cannot come from the text running out.
    for (std::size_t before = 0; before < 40; ++before) {
      const std::string text =
          concat({"\"", std::string(before, 'a'), bad, std::string(20, 'b'), "\""});
      JsonReader reader(text);
      auto read = reader.read_string();
      ASSERT_FALSE(read) << text;
      // The error points at the first byte of the bad part, after the quote and the prefix. With
      // three letters before it that is offset 4, even when the fault shows only in a later byte,
      // as for "\xc3" or "\\q".
      EXPECT_EQ(read.error().offset, before + 1) << text;
    }
  }
}

struct NumberCase {
  std::string text;
  JsonNumber::Kind kind;
  std::uint64_t unsigned_value;
  std::int64_t signed_value;
  double double_value;
};

TEST(JsonReaderTest, ClassifiesNumbersExactly) {
  using Kind = JsonNumber::Kind;
  // An integer keeps its exact value as long as 64 bits hold it: 18446744073709551615 is Unsigned,
  // and one more makes it a Double. "-0" is a Double because an integer would lose the sign, and
  // "1.0" because it is written with a fraction. A value too small for a double, such as 1e-400,
  // reads as zero and is not an error.
  const std::vector<NumberCase> cases = {
      {"0", Kind::Unsigned, 0, 0, 0},
      {"42", Kind::Unsigned, 42, 0, 0},
      {"18446744073709551615", Kind::Unsigned, UINT64_MAX, 0, 0},
      {"-1", Kind::Signed, 0, -1, 0},
      {"-9223372036854775808", Kind::Signed, 0, INT64_MIN, 0},
      {"-0", Kind::Double, 0, 0, -0.0},
      {"18446744073709551616", Kind::Double, 0, 0, 18446744073709551616.0},
      {"99999999999999999999", Kind::Double, 0, 0, 1e20},
      {"-9223372036854775809", Kind::Double, 0, 0, -9223372036854775808.0},
      {"1.0", Kind::Double, 0, 0, 1.0},
      {"1e2", Kind::Double, 0, 0, 100.0},
      {"-2.5e-3", Kind::Double, 0, 0, -0.0025},
      {"1e-400", Kind::Double, 0, 0, 0.0},
      {"2.2250738585072011e-308", Kind::Double, 0, 0, 2.2250738585072011e-308},
  };
  for (const auto& c : cases) {
    JsonReader reader(c.text);
    auto number = reader.read_number();
    ASSERT_TRUE(number) << c.text;
    EXPECT_EQ(number->kind, c.kind) << c.text;
    // Only the field that the kind selects is compared; the zeros in the other columns are
    // fillers.
    switch (c.kind) {
      case Kind::Unsigned:
        EXPECT_EQ(number->unsigned_value, c.unsigned_value) << c.text;
        break;
      case Kind::Signed:
        EXPECT_EQ(number->signed_value, c.signed_value) << c.text;
        break;
      case Kind::Double:
        EXPECT_EQ(number->double_value, c.double_value) << c.text;
        // -0.0 == 0.0 holds, so the sign of zero needs a check of its own.
        EXPECT_EQ(std::signbit(number->double_value), std::signbit(c.double_value)) << c.text;
        break;
    }
    EXPECT_EQ(number->as_double(), c.kind == Kind::Unsigned ? static_cast<double>(c.unsigned_value)
                                   : c.kind == Kind::Signed ? static_cast<double>(c.signed_value)
                                                            : c.double_value);
  }
}

// Short decimals take a quicker road than std::from_chars; both must give
// the same double, bit for bit.
TEST(JsonReaderTest, ReadDoubleTakesEveryNumberForm) {
  struct Case {
    std::string text;
    std::optional<double> value;  // nullopt: reading fails
  };
  // Integers are accepted and converted, so 18446744073709551615 rounds to 2^64. 1e400 exceeds the
  // range of a double and fails, and a quoted number is not converted.
  const std::vector<Case> cases = {
      {"5", 5.0},
      {"-3", -3.0},
      {"1.25", 1.25},
      {"-0", -0.0},
      {"2e3", 2000.0},
      {"18446744073709551615", 18446744073709551615.0},
      {"1e400", std::nullopt},
      {"\"5\"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    JsonReader reader(c.text);
    auto value = reader.read_double();
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
    if (!c.value) continue;
    EXPECT_EQ(*value, *c.value) << c.text;
    EXPECT_EQ(std::signbit(*value), std::signbit(*c.value)) << c.text;
    EXPECT_TRUE(reader.finish()) << c.text;
  }
}

TEST(JsonReaderTest, DecimalsReadAsTheCorrectlyRoundedDouble) {
  // The fixed seed makes each run test the same texts, so a failure can be repeated.
  std::uint64_t state = 12345;
  const auto next = [&state](std::uint64_t bound) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    // The multiplication wraps modulo 2^64 by design. The low bits of such a generator repeat in
    // short cycles, so the result is drawn from the upper 31 bits; it lies in 0 to bound - 1.
    return (state >> 33) % bound;
  };
  const auto digits = [&next](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + next(10)));
    return text;
  };
  for (int i = 0; i < 200'000; ++i) {
    std::string text = next(4) == 0 ? "-" : "";
    std::string integer = digits(1 + next(10));
    // JSON allows no leading zeros, but one digit must remain. "0070" loses two characters and
    // becomes "70". For "000" the search returns npos, so the minimum picks size - 1 = 2 and "0"
    // is left.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
    text += integer;
    if (next(4) != 0) text += concat({".", digits(1 + next(12))});
    // The cast to a signed type comes before the subtraction; otherwise a draw below 30 would wrap
    // to a huge number. The exponent ranges from -30 to 30.
    if (next(3) == 0) text += concat({"e", std::to_string(static_cast<long>(next(61)) - 30)});
    double expected = 0;
    // The result code can be ignored: with at most ten integer digits, twelve fraction digits and
    // these exponents, the value stays well within the range of a double.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    JsonReader reader(text);
    auto number = reader.read_number();
    ASSERT_TRUE(number) << text;
    ASSERT_TRUE(reader.finish()) << text;
    // Texts without fraction and exponent come back as integers, except "-0", and have no
    // double_value to compare.
    if (number->kind != JsonNumber::Kind::Double) continue;
    ASSERT_EQ(number->double_value, expected) << text;
    ASSERT_EQ(std::signbit(number->double_value), std::signbit(expected)) << text;
  }
}

TEST(JsonReaderTest, CallsOfTheWrongKindOrOrderFail) {
  // A first call that asks for another kind than the text holds.
  struct WrongKind {
    std::string_view text;
    // The lambdas below capture nothing, so they convert to this plain function pointer.
    bool (*call)(JsonReader&);  // true when the call succeeded
  };
  const std::vector<WrongKind> wrong_kinds = {
      {"1", [](JsonReader& reader) { return static_cast<bool>(reader.read_string()); }},
      {"{}", [](JsonReader& reader) { return static_cast<bool>(reader.begin_array()); }},
      {"[]", [](JsonReader& reader) { return static_cast<bool>(reader.begin_object()); }},
      {"\"a\"", [](JsonReader& reader) { return static_cast<bool>(reader.read_number()); }},
      {"null", [](JsonReader& reader) { return static_cast<bool>(reader.read_bool()); }},
  };
  for (const WrongKind& c : wrong_kinds) {
    JsonReader reader(c.text);
    EXPECT_FALSE(c.call(reader)) << c.text;
  }
  {
    // Two elements read without asking for the second.
    JsonReader reader("[1 2]");
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(*reader.next_element());
    ASSERT_TRUE(reader.read_number());
    EXPECT_FALSE(reader.read_number());
  }
  {
    // An element asked for and never read: "[1," must not pass as "[1]".
    JsonReader reader("[1,]");
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(*reader.next_element());
    ASSERT_TRUE(reader.read_number());
    // The comma alone makes next_element answer true, without a look at what follows. The missing
    // element shows at the next call, which finds the value still unread.
    ASSERT_TRUE(*reader.next_element());
    EXPECT_FALSE(reader.next_element());
  }
  {
    JsonReader reader(R"({"a":})");
    ASSERT_TRUE(reader.begin_object());
    // Here too the name and colon are accepted first, and the missing value is caught by the call
    // after.
    ASSERT_TRUE(*reader.next_member());
    EXPECT_FALSE(reader.next_member());
  }
  {
    JsonReader reader("[1]");
    EXPECT_FALSE(reader.next_element());  // not inside an array yet
    ASSERT_TRUE(reader.begin_array());
    EXPECT_FALSE(reader.next_member());  // not inside an object
  }
  {
    // One value per text.
    JsonReader reader("1 2");
    ASSERT_TRUE(reader.read_number());
    EXPECT_FALSE(reader.read_number());
  }
  {
    JsonReader reader("  ");
    EXPECT_FALSE(reader.finish());  // no value at all
  }
  {
    JsonReader reader("[1");
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(*reader.next_element());
    ASSERT_TRUE(reader.read_number());
    EXPECT_FALSE(reader.finish());  // the array is still open
  }
}

// Skipped values are validated like read ones.
TEST(JsonReaderTest, SkipValueValidatesWhatItSkips) {
  // The last text is a 1 with 400 zeros times 10^-100, that is 10^300. It fits a double although
  // its digits alone would not, so the range must be judged with the exponent applied.
  const std::vector<std::string> valid = {
      R"([[],{},{"a":[1,{"b":null}]},"s\n\u00e9",-1.5e3,true,false,null,0])",
      R"({ "a" : [ 1 , 2 ] , "b" : { "c" : "d" } })",
      R"("\ud83d\ude00")",
      "1e308",
      "-0",
      concat({"[1", std::string(400, '0'), "e-100]"}),
  };
  for (const auto& text : valid) {
    JsonReader reader(text);
    ASSERT_TRUE(reader.skip_value()) << text;
    EXPECT_TRUE(reader.finish()) << text;
  }
  // Brackets must match by kind, not just by count: "[}" and "{]" are refused. Numbers beyond the
  // range of a double are faults even when skipped, as is an exponent too long for a 64-bit
  // integer.
  const std::vector<std::string> invalid = {
      "1.2.3",
      "[1,]",
      "[1 2]",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "{1:2}",
      "[}",
      "{]",
      "[01]",
      "[1e400]",
      "[-1e400]",
      "[1.]",
      "[-]",
      "[tru]",
      "[nul]",
      "[falze]",
      "[\"\xff\"]",
      "[\"\\ud800\"]",
      "{\"\xc3\":1}",
      "[\"\t\"]",
      "[",
      "{",
      "{\"a\"",
      "{\"a\":",
      "[1,",
      "",
      "]",
      concat({"[1", std::string(400, '0'), "]"}),
      "[1e9999999999999999999999]",
  };
  for (const auto& text : invalid) {
    JsonReader reader(text);
    // Either call may be the one that refuses. A fault can lie behind a complete first value, as
    // in "1.2.3", where 1.2 is a number by itself; finish has to catch what skip_value leaves
    // over.
    EXPECT_FALSE(reader.skip_value() && reader.finish()) << text;
  }
  // Skipping a member never reads past its value.
  JsonReader reader(R"({"y":[1,{"z":2}],"w":3})");
  ASSERT_TRUE(reader.begin_object());
  ASSERT_TRUE(*reader.next_member());
  ASSERT_TRUE(reader.skip_value());
  EXPECT_EQ(member_name(reader), "w");
  EXPECT_EQ(reader.read_number()->unsigned_value, 3U);
}

// Skipping keeps its brackets on the heap: a million nested arrays cost no
// call stack, whether they are complete or not.
TEST(JsonReaderTest, SkipsAMillionNestedArrays) {
  constexpr std::size_t kDepth = 1'000'000;
  const std::string complete = std::string(kDepth, '[') + std::string(kDepth, ']');
  {
    const std::string text = R"({"skip":)" + complete + R"(,"id":1})";
    JsonReader reader(text);
    ASSERT_TRUE(reader.begin_object());
    EXPECT_EQ(member_name(reader), "skip");
    ASSERT_TRUE(reader.skip_value());
    // Reaching the next name shows that skipping stopped at the matching bracket, a million levels
    // back out.
    EXPECT_EQ(member_name(reader), "id");
    EXPECT_EQ(reader.read_number()->unsigned_value, 1U);
    EXPECT_FALSE(*reader.next_member());
    EXPECT_TRUE(reader.finish());
  }
  {
    // One closing bracket is missing, so the text ends with the outermost array still open.
    const std::string text = std::string(kDepth, '[') + std::string(kDepth - 1, ']');
    JsonReader reader(text);
    EXPECT_FALSE(reader.skip_value());
  }
  {
    std::string objects;
    for (std::size_t i = 0; i < kDepth; ++i) objects += R"({"a":)";
    // The text has a name of its own because the reader works on the caller's characters; a
    // temporary would be gone before skip_value runs.
    const std::string unterminated_text = objects + "1";
    JsonReader unterminated(unterminated_text);
    EXPECT_FALSE(unterminated.skip_value());
    const std::string text = objects + "1" + std::string(kDepth, '}');
    JsonReader reader(text);
    EXPECT_TRUE(reader.skip_value());
    EXPECT_TRUE(reader.finish());
  }
}

}  // namespace
}  // namespace valmora::json
