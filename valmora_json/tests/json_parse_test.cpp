#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::json {
namespace {

// A text and what it comes back as when parsed and written again.
struct RoundTripCase {
  std::string text;
  std::string written;
};

TEST(JsonParseTest, ValidTextsAreWrittenBackInCanonicalForm) {
  const std::vector<RoundTripCase> cases = {
      // Integers at the 64-bit boundaries are exact; beyond them, doubles.
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"9223372036854775808", "9223372036854775808"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"-1", "-1"},
      {"123456789012345678901234567890", "1.2345678901234568e29"},
      // "-0" is no negative integer; it is held as the double -0.0 so that
      // its sign survives.
      {"-0", "-0.0"},
      {"-0.0", "-0.0"},
      {"0.0", "0.0"},
      // Other numbers are doubles in the shortest form.
      {"1.50", "1.5"},
      {"1e3", "1000.0"},
      {"1E+2", "100.0"},
      {"1e-2", "0.01"},
      {"2.5E-7", "2.5e-7"},
      {"0.1e1", "1.0"},
      {"4.9e-324", "5e-324"},
      {"1e-400", "0.0"},  // underflow reads as zero
      {"-1e-400", "-0.0"},
      {"0e999999999999999999", "0.0"},
      {"1.7976931348623157e308", "1.7976931348623157e308"},
      {concat({"1", std::string(400, '0'), "e-390"}), "10000000000.0"},
      {concat({"0.", std::string(400, '0'), "1e300"}), "1e-101"},
      // Literals, strings, containers, whitespace.
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
      {" \t\r\n[ 1 , 2 ]\n ", "[1,2]"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[[],{},[{}]]", "[[],{},[{}]]"},
      {R"({ "a" : { } })", R"({"a":{}})"},
      // Members sorted by the bytes of their names; the last duplicate wins.
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a":1,"b":2,"a":3,"b":4,"a":5})", R"({"a":5,"b":4})"},
      {R"([{"x":{"k":1,"k":[2]}}])", R"([{"x":{"k":[2]}}])"},
      {"{\"\xc3\xa9\":1,\"z\":2,\"A\":3,\"\x7f\":4,\"\":5}",
       "{\"\":5,\"A\":3,\"z\":2,\"\x7f\":4,\"\xc3\xa9\":1}"},
      {R"({"a\u0000":1,"a":2})", R"({"a":2,"a\u0000":1})"},
      // Escapes are resolved, then written in the one canonical way.
      {R"("\u00e9\ud83d\ude00\n\t\"\\\/\b\f\r\u0001\u001F\u007f")",
       "\"\xc3\xa9\xf0\x9f\x98\x80\\n\\t\\\"\\\\/\\b\\f\\r\\u0001\\u001f\x7f\""},
      {R"("\u0000")", R"("\u0000")"},
      {R"("\uDBFF\uDFFF")", "\"\xf4\x8f\xbf\xbf\""},
      {"\"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\xef\xbf\xbf\"",
       "\"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\xef\xbf\xbf\""},
  };
  for (const auto& c : cases) {
    auto value = parse_json(c.text);
    ASSERT_TRUE(value) << c.text << ": " << value.error().message;
    EXPECT_EQ(to_json(*value), c.written) << c.text;
    // The written form is a fixed point.
    auto again = parse_json(c.written);
    ASSERT_TRUE(again) << c.written;
    EXPECT_EQ(to_json(*again), c.written);
  }
}

TEST(JsonParseTest, NumbersKeepTheirKind) {
  EXPECT_EQ(parse_json("18446744073709551615")->as_unsigned(), 18446744073709551615U);
  EXPECT_EQ(parse_json("-9223372036854775808")->as_signed(), INT64_MIN);
  EXPECT_TRUE(parse_json("-9223372036854775809")->is_double());
  EXPECT_TRUE(parse_json("18446744073709551616")->is_double());
  EXPECT_TRUE(parse_json("-0")->is_double());
  EXPECT_TRUE(parse_json("0")->is_unsigned());
  EXPECT_TRUE(parse_json("1.0")->is_double());
}

struct InvalidCase {
  std::string text;
  std::size_t offset;  // where the problem is reported
};

TEST(JsonParseTest, InvalidTextsFailWhereTheProblemIs) {
  const std::vector<InvalidCase> cases = {
      // Not one value.
      {"", 0},
      {"   ", 3},
      {"1 2", 2},
      {"[] []", 3},
      {R"({"a":1}x)", 7},
      {"nullx", 4},
      {std::string("[1]\0", 4), 3},
      {"\xef\xbb\xbf[]", 0},  // no byte order mark
      // Whitespace is space, tab, line feed and carriage return only.
      {"\x0b"
       "1",
       0},
      {"\f1", 0},
      {"\xc2\xa0"
       "1",
       0},
      // Structure.
      {"[", 1},
      {"]", 0},
      {"[1,]", 3},
      {"[,1]", 1},
      {"[1 2]", 3},
      {"[1,,2]", 3},
      {"{,}", 1},
      {R"({"a"})", 4},
      {R"({"a":})", 5},
      {R"({"a":1,})", 7},
      {R"({"a":1 "b":2})", 7},
      {"{a:1}", 1},
      {"{'a':1}", 1},
      {R"({"a":1])", 6},
      {R"([1})", 2},
      {R"({"a" 1})", 5},
      // Numbers follow the grammar exactly.
      {"01", 1},
      {"-01", 2},
      {"00", 1},
      {"+1", 0},
      {".5", 0},
      {"1.", 0},
      {"1.e5", 0},
      {"1e", 0},
      {"1e+", 0},
      {"-", 0},
      {"--1", 0},
      {"-a", 0},
      {"0x10", 1},
      {"1_000", 1},
      {"Infinity", 0},
      {"NaN", 0},
      {"-Infinity", 0},
      // A double that overflows is an error.
      {"1e400", 0},
      {"[-1e400]", 1},
      {"1.7976931348623159e308", 0},
      {concat({"1", std::string(400, '0')}), 0},
      // Literals.
      {"tru", 0},
      {"nul", 0},
      {"True", 0},
      {"falsy", 0},
      // Strings: terminated, no raw control characters, known escapes.
      {"\"abc", 4},
      {"\"abc\\", 5},
      {"\"a\nb\"", 2},
      {"\"\t\"", 1},
      {std::string("\"\0\"", 3), 1},
      {"\"\x1f\"", 1},
      {R"("\x")", 1},
      {R"("\u12")", 1},
      {R"("\u12G4")", 1},
      {R"("\U0041")", 1},
      {R"("\'")", 1},
      // Lone surrogates.
      {R"("\ud800")", 1},
      {R"("\udc00")", 1},
      {R"("\uDFFF")", 1},
      {R"("\ud800\u0041")", 1},
      {R"("\ud800x")", 1},
      {R"("\udc00\ud800")", 1},
      {R"("\ud800\ud800")", 1},
      {R"("ab\ud800\n")", 3},
      // Invalid UTF-8: stray continuation, overlong forms, encoded
      // surrogates, beyond U+10FFFF, truncated sequences.
      {"\"\x80\"", 1},
      {"\"ab\xbf\"", 3},
      {"\"\xc0\xaf\"", 1},
      {"\"\xc1\xbf\"", 1},
      {"\"\xe0\x80\xaf\"", 1},
      {"\"\xe0\x9f\xbf\"", 1},
      {"\"\xf0\x80\x80\xaf\"", 1},
      {"\"\xf0\x8f\xbf\xbf\"", 1},
      {"\"\xed\xa0\x80\"", 1},
      {"\"\xed\xbf\xbf\"", 1},
      {"\"\xf4\x90\x80\x80\"", 1},
      {"\"\xf5\x80\x80\x80\"", 1},
      {"\"\xff\"", 1},
      {"\"\xc3\"", 1},
      {"\"\xe2\x82\"", 1},
      {"\"\xe2\x82", 1},
      {"\"\xf0\x9f\x98\"", 1},
      {"\"0123456789abcdef\xc3(\"", 17},
      {"{\"\xc3\x28\":1}", 2},
  };
  for (const auto& c : cases) {
    auto value = parse_json(c.text);
    ASSERT_FALSE(value) << c.text << " was read as " << to_json(*value);
    EXPECT_EQ(value.error().offset, c.offset) << c.text << ": " << value.error().message;
    EXPECT_FALSE(value.error().message.empty());
  }
}

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(JsonParseTest, NestingIsLimitedToTheDepthAsked) {
  EXPECT_TRUE(parse_json(nested_arrays(127)));
  EXPECT_TRUE(parse_json(nested_objects(127)));
  auto arrays = parse_json(nested_arrays(128));
  ASSERT_FALSE(arrays);
  EXPECT_EQ(arrays.error().offset, 127U);  // at the bracket that opens level 128
  EXPECT_FALSE(parse_json(nested_objects(128)));
  EXPECT_FALSE(parse_json("[{\"a\":" + nested_arrays(126) + "}]"));
  EXPECT_TRUE(parse_json("[{\"a\":" + nested_arrays(125) + "}]"));

  // The limit counts containers only; a scalar has no depth.
  EXPECT_TRUE(parse_json("1", 0));
  EXPECT_FALSE(parse_json("[]", 0));
  EXPECT_TRUE(parse_json("[[]]", 2));
  EXPECT_FALSE(parse_json("[[]]", 1));

  // Building does not recurse: without a limit, a deep unterminated text
  // still fails cleanly.
  EXPECT_FALSE(parse_json(std::string(200'000, '['), static_cast<std::size_t>(-1)));
}

TEST(JsonParseTest, ReadValueLeavesTheReaderAfterTheValue) {
  JsonReader reader(R"({"id":[1,{"b":2,"a":1}],"method":"m"} )");
  ASSERT_TRUE(reader.begin_object());
  auto name = reader.next_member();
  ASSERT_TRUE(name && *name);
  EXPECT_EQ(**name, "id");
  auto id = read_value(reader, 2);
  ASSERT_TRUE(id);
  EXPECT_EQ(to_json(*id), R"([1,{"a":1,"b":2}])");
  name = reader.next_member();
  ASSERT_TRUE(name && *name);
  EXPECT_EQ(**name, "method");
  EXPECT_EQ(*reader.read_string(), "m");
  name = reader.next_member();
  ASSERT_TRUE(name);
  EXPECT_FALSE(*name);
  EXPECT_TRUE(reader.finish());

  // The depth given to read_value counts from the value it reads.
  JsonReader deep(R"({"id":[[[]]]})");
  ASSERT_TRUE(deep.begin_object());
  ASSERT_TRUE(deep.next_member());
  EXPECT_FALSE(read_value(deep, 2));
}

}  // namespace
}  // namespace valmora::json
