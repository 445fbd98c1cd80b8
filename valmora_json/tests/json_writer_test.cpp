/*
 * Checks the text that the JSON writer gives for strings, for each kind of value and for very deep
 * trees. Expected texts are spelled out or put together by hand next to the input, so they do not
 * lean on the writer itself. to_json returns a fresh string, while write_json_string and
 * write_json append to one that may already hold text, and both ways are covered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::json {
namespace {

TEST(JsonWriterTest, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  EXPECT_EQ(to_json(JsonValue(controls)),
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
            "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
            "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\"");
  // The slash, 0x7f and multi-byte UTF-8 pass through unchanged. The literal is split after \x7f
  // because the "e" that follows would be read as one more hex digit.
  EXPECT_EQ(to_json(JsonValue("a\"b\\c/d\x7f"
                              "e\xc3\xa9\xf0\x9f\x98\x80 ")),
            "\"a\\\"b\\\\c/d\x7f"
            "e\xc3\xa9\xf0\x9f\x98\x80 \"");
  EXPECT_EQ(to_json(JsonValue("")), "\"\"");

  std::string out = "x";
  write_json_string(out, "line\nbreak");
  EXPECT_EQ(out, "x\"line\\nbreak\"");
}

// Escapes at every offset around the 16-byte blocks the writer scans, with
// any number of bytes after them (the last block may overlap the one before).
TEST(JsonWriterTest, EscapesAtAnyOffset) {
  // Texts run from 1 to 59 bytes, so the special byte falls in the first, second or third block:
  // with 16 bytes before it, it is the first byte of the second block.
  for (std::size_t before = 0; before < 40; ++before) {
    for (std::size_t after = 0; after < 20; ++after) {
      for (char special : {'"', '\\', '\n', '\x1f', '\0'}) {
        // 0xe9 is negative where char is signed, so a signed comparison with 0x20 would take it
        // for a control character. A run of it is not valid UTF-8 either, and the writer is
        // expected to copy it as it is.
        const std::string text = std::string(before, 'a') + special + std::string(after, '\xe9');
        std::string expected = concat({"\"", std::string(before, 'a')});
        expected += special == '"'    ? "\\\""
                    : special == '\\' ? "\\\\"
                    : special == '\n' ? "\\n"
                    : special == '\0' ? "\\u0000"
                                      : "\\u001f";
        expected += std::string(after, '\xe9') + "\"";
        EXPECT_EQ(to_json(JsonValue(text)), expected) << before << " " << after;
      }
    }
  }
}

TEST(JsonWriterTest, WritesCompactValues) {
  JsonObject inner;
  inner.insert_or_assign("z", JsonValue(JsonArray{}));
  inner.insert_or_assign("y", JsonValue(JsonObject{}));
  JsonObject object;
  // The members go in as list, inner, nested and come out sorted by name. The integers include
  // both ends of the 64-bit ranges, and 2.0 must keep its ".0", which tells it from the integer 2.
  object.insert_or_assign(
      "list", JsonValue(JsonArray{JsonValue(nullptr), JsonValue(true), JsonValue(false),
                                  JsonValue(-5), JsonValue(UINT64_MAX), JsonValue(INT64_MIN),
                                  JsonValue(2.0), JsonValue("s")}));
  object.insert_or_assign("inner", JsonValue(std::move(inner)));
  object.insert_or_assign(
      "nested", JsonValue(JsonArray{JsonValue(JsonArray{JsonValue(1)}), JsonValue(JsonArray{})}));
  EXPECT_EQ(to_json(JsonValue(std::move(object))),
            R"({"inner":{"y":{},"z":[]},"list":[null,true,false,-5,18446744073709551615,)"
            R"(-9223372036854775808,2.0,"s"],"nested":[[1],[]]})");
  EXPECT_EQ(to_json(JsonValue()), "null");
  EXPECT_EQ(to_json(JsonValue(JsonArray{})), "[]");

  std::string out = "prefix:";
  write_json(out, JsonValue(JsonArray{JsonValue(1), JsonValue(2)}));
  EXPECT_EQ(out, "prefix:[1,2]");
}

// Values built in code may nest deeper than a text may; writing them needs
// no recursion.
TEST(JsonWriterTest, WritesValuesNestedDeeperThanTheReadLimit) {
  // The innermost array is followed by 1999 rounds that each add an object and an array, which
  // makes 3999 nested containers.
  constexpr std::size_t kDepth = 2000;
  JsonValue value(JsonArray{JsonValue(1)});
  for (std::size_t i = 1; i < kDepth; ++i) {
    JsonObject object;
    // The tree built so far is moved down one level, and value is assigned afresh at the end of
    // the round, so no round copies the tree.
    object.insert_or_assign("a", std::move(value));
    JsonArray array;  // not an initializer list, which would copy the tree
    array.push_back(JsonValue(std::move(object)));
    value = JsonValue(std::move(array));
  }
  std::string expected;
  for (std::size_t i = 1; i < kDepth; ++i) expected += R"([{"a":)";
  expected += "[1]";
  for (std::size_t i = 1; i < kDepth; ++i) expected += "}]";
  EXPECT_EQ(to_json(value), expected);
}

}  // namespace
}  // namespace valmora::json
