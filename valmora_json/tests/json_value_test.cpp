/*
 * Pins down how JsonValue and JsonObject behave when they are built in code. Numbers are checked
 * for the form they are held in and for equality; objects are checked for byte order, lookup and
 * which duplicate survives. Objects are compared through their names in iteration order, through
 * find, or through the text of to_json, so a fault in the writer can fail a test here too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "valmora/json/json_value.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::json {
namespace {

std::vector<std::string> names_of(const JsonObject& object) {
  std::vector<std::string> names;
  for (const JsonMember& member : object) names.push_back(member.name);
  return names;
}

TEST(JsonValueTest, IntegersHaveOneFormPerValue) {
  EXPECT_TRUE(JsonValue(std::int64_t{5}).is_unsigned());
  // The non-negative signed 5 is held in the unsigned form, so it is read with as_unsigned; only
  // negative integers take the signed form.
  EXPECT_EQ(JsonValue(std::int64_t{5}).as_unsigned(), 5U);
  EXPECT_TRUE(JsonValue(0).is_unsigned());
  EXPECT_TRUE(JsonValue(-1).is_signed());
  EXPECT_EQ(JsonValue(INT64_MIN).as_signed(), INT64_MIN);
  EXPECT_EQ(JsonValue(7), JsonValue(7U));
  EXPECT_EQ(JsonValue(std::int64_t{7}), JsonValue(std::uint64_t{7}));
  // Equality looks at the form as well as the number, so the integer 1 and the double 1.0 differ.
  EXPECT_NE(JsonValue(1), JsonValue(1.0));
}

TEST(JsonValueTest, ObjectKeepsNamesSortedByBytesAndReplacesDuplicates) {
  JsonObject object;
  // Bytes compare unsigned: non-ASCII names sort after every ASCII one.
  for (const char* name : {"b", "\xc3\xa9", "a", "B", "\x7f", "", "ab", "a"}) {
    // "a" comes twice among the eight names, so seven members remain.
    object.insert_or_assign(name, JsonValue(name));
  }
  object.insert_or_assign("b", JsonValue(2));
  EXPECT_EQ(names_of(object),
            (std::vector<std::string>{"", "B", "a", "ab", "b", "\x7f", "\xc3\xa9"}));
  ASSERT_NE(object.find("b"), nullptr);
  EXPECT_EQ(*object.find("b"), JsonValue(2));
  EXPECT_EQ(*object.find("\xc3\xa9"), JsonValue("\xc3\xa9"));
  EXPECT_EQ(*object.find(""), JsonValue(""));
  // "c" would fall between "b" and "\x7f", and "A" between "" and "B": a search that stops at a
  // neighbour must still report nothing.
  EXPECT_EQ(object.find("c"), nullptr);
  EXPECT_EQ(object.find("A"), nullptr);
  EXPECT_EQ(object.size(), 7U);

  *object.find("a") = JsonValue(true);
  EXPECT_EQ(to_json(JsonValue(object)),
            "{\"\":\"\",\"B\":\"B\",\"a\":true,\"ab\":\"ab\",\"b\":2,\"\x7f\":\"\x7f\","
            "\"\xc3\xa9\":\"\xc3\xa9\"}");
}

TEST(JsonValueTest, FromMembersSortsAndKeepsTheLastOfEachName) {
  // "c" is given 1, 3 and 6, and "a" 2 and 5. The last one given wins, so sorting must not lose
  // the input order of equal names.
  std::vector<JsonMember> members = {
      {"c", JsonValue(1)}, {"a", JsonValue(2)}, {"c", JsonValue(3)}, {"b", JsonValue(4)},
      {"a", JsonValue(5)}, {"c", JsonValue(6)}, {"d", JsonValue(7)},
  };
  const JsonObject object = JsonObject::from_members(std::move(members));
  EXPECT_EQ(to_json(JsonValue(object)), R"({"a":5,"b":4,"c":6,"d":7})");

  EXPECT_TRUE(JsonObject::from_members({}).empty());
  const JsonObject sorted = JsonObject::from_members({{"a", JsonValue(1)}, {"b", JsonValue(2)}});
  EXPECT_EQ(names_of(sorted), (std::vector<std::string>{"a", "b"}));
  const JsonObject twice = JsonObject::from_members({{"a", JsonValue(1)}, {"a", JsonValue(2)}});
  EXPECT_EQ(to_json(JsonValue(twice)), R"({"a":2})");
}

// Many members out of order are set one by one in the object and gathered
// at once through from_members; both give the same object.
TEST(JsonValueTest, FromMembersAgreesWithInsertOrAssign) {
  JsonObject one_by_one;
  std::vector<JsonMember> members;
  for (unsigned i = 0; i < 2000; ++i) {
    // 7919 shares no factor with 1000, so the first 1000 steps give each name from "0" to "999"
    // once, in scattered order (0, 919, 838, ...). Step i + 1000 gives the name of step i again,
    // and its value is the one that must stay.
    const std::string name = std::to_string((i * 7919U) % 1000);
    one_by_one.insert_or_assign(name, JsonValue(i));
    members.push_back(JsonMember{name, JsonValue(i)});
  }
  EXPECT_EQ(one_by_one.size(), 1000U);
  EXPECT_EQ(JsonObject::from_members(std::move(members)), one_by_one);
}

}  // namespace
}  // namespace valmora::json
