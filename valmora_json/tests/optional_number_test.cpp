// A NaN marks "no number" inside OptionalNumber, and NaN compares unequal to
// everything, itself included: equality must still read like
// std::optional<double>, whose behaviour is the reference here.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "valmora/json/optional_number.hpp"

namespace valmora::json {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

OptionalNumber compact(const std::optional<double>& number) {
  return number ? OptionalNumber(*number) : std::nullopt;
}

TEST(OptionalNumber, ComparesLikeStdOptional) {
  const std::vector<std::optional<double>> values = {std::nullopt, 0.0, -0.0, 1.5, -1.5, 1e308};
  for (const std::optional<double>& left : values) {
    const OptionalNumber compact_left = compact(left);
    EXPECT_EQ(compact_left.has_value(), left.has_value());
    EXPECT_EQ(compact_left == std::nullopt, left == std::nullopt);
    for (const std::optional<double>& right : values) {
      EXPECT_EQ(compact_left == compact(right), left == right)
          << left.value_or(kNaN) << " and " << right.value_or(kNaN);
      if (right) {
        EXPECT_EQ(compact_left == *right, left == *right);
      }
    }
  }
}

TEST(OptionalNumber, NaNIsNoNumberAndReadingStoresOne) {
  EXPECT_FALSE(OptionalNumber(kNaN).has_value());
  EXPECT_EQ(OptionalNumber(kNaN), OptionalNumber());

  OptionalNumber number;
  number.emplace() = -0.25;
  ASSERT_TRUE(number);
  EXPECT_EQ(*number, -0.25);
  number = std::nullopt;
  EXPECT_FALSE(number);
}

}  // namespace
}  // namespace valmora::json
