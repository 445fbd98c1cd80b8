#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::json {
namespace {

struct DoubleCase {
  double value;
  std::string text;
};

// The layout switches from plain to exponent notation at 1e-5 and 1e16;
// the cases sit on both sides of each switch.
TEST(JsonDoubleWriterTest, WritesShortestDigitsInTheChosenLayout) {
  const std::vector<DoubleCase> cases = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {-2.0, "-2.0"},
      {1e3, "1000.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {-123.456, "-123.456"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {-0.00001, "-0.00001"},
      {9.999999999999999e-6, "9.999999999999999e-6"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.7, "1234567890123456.8"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {-1e16, "-1e16"},
      {1.2345678901234568e17, "1.2345678901234568e17"},
      {9007199254740992.0, "9007199254740992.0"},         // 2^53
      {18446744073709551616.0, "1.8446744073709552e19"},  // 2^64
      {1e21, "1e21"},
      {1e-300, "1e-300"},
      {5e-324, "5e-324"},
      {-5e-324, "-5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {-1.7976931348623157e308, "-1.7976931348623157e308"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_json_double(c.value), c.text) << c.text;
    // Every written form reads back as the same double.
    auto back = parse_json(c.text);
    ASSERT_TRUE(back) << c.text;
    ASSERT_TRUE(back->is_double()) << c.text;
    EXPECT_EQ(back->as_double(), c.value) << c.text;
    EXPECT_EQ(std::signbit(back->as_double()), std::signbit(c.value)) << c.text;
  }
}

TEST(JsonDoubleWriterTest, AppendsAndWritesNonFiniteAsNull) {
  std::string out = "[";
  write_json_double(out, 0.5);
  EXPECT_EQ(out, "[0.5");
  EXPECT_EQ(format_json_double(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(format_json_double(std::numeric_limits<double>::quiet_NaN()), "null");
}

}  // namespace
}  // namespace valmora::json
