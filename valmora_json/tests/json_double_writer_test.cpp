#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_reader.hpp"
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

// The significant digits of a decimal text, without sign, point, exponent,
// leading or trailing zeros: "-0.00120" and "1.2e-3" both give "12".
std::string significant_digits(std::string_view text) {
  std::string digits;
  for (const char c : text.substr(0, text.find('e'))) {
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// Short decimals take a quicker road than other doubles; whatever the road,
// the text must read back as the same double and carry exactly the digits of
// the shortest round trip (std::to_chars), laid out in plain notation in
// range. The doubles: prices in cents, small and large, short decimals at many scales, their
// neighbouring doubles (which need 16 or 17 digits), and random bit patterns.
TEST(JsonDoubleWriterTest, EveryRoadGivesTheShortestDigits) {
  std::mt19937_64 random(20261215);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<double>(random() % 100000000) / 100.0);
    // Cents of large amounts, up to and past where the quick road ends.
    values.push_back(static_cast<double>(random() % (std::uint64_t{1} << 53)) / 100.0);
    const double decimal = static_cast<double>(random() % 10000000) /
                           std::pow(10.0, static_cast<double>(random() % 23));
    values.push_back(decimal);
    values.push_back(std::nextafter(decimal, 0.0));
    values.push_back(std::nextafter(decimal, 1e300));
    const std::uint64_t bits = random() & ~(std::uint64_t{0x7FF} << 52 & std::uint64_t{1} << 62);
    double any = 0.0;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (const double value : values) {
    for (const double signed_value : {value, -value}) {
      const std::string text = format_json_double(signed_value);
      char shortest[32];
      const char* const shortest_end =
          std::to_chars(shortest, shortest + sizeof shortest, signed_value).ptr;
      ASSERT_EQ(significant_digits(text),
                significant_digits(std::string_view(shortest, shortest_end)))
          << text;
      double back = 0.0;
      std::from_chars(text.data(), text.data() + text.size(), back);
      ASSERT_EQ(back, signed_value) << text;
      const double magnitude = std::fabs(signed_value);
      const bool plain = magnitude >= 1e-5 && magnitude < 1e16;
      ASSERT_EQ(text.find('e') == std::string::npos, plain || magnitude == 0.0) << text;
    }
  }
}

// A number whose text the writer would write back unchanged is copied
// instead of written from its value; the claim must hold for every text.
TEST(JsonDoubleWriterTest, ANumberTextIsCopiedOnlyWhereWritingItsValueGivesIt) {
  struct FormCase {
    std::string_view text;
    NumberTextForm form;
  };
  const std::vector<FormCase> cases = {
      {"0", NumberTextForm::WithPointZero},
      {"-0", NumberTextForm::WithPointZero},
      {"7", NumberTextForm::WithPointZero},
      {"100", NumberTextForm::WithPointZero},
      {"999999999999999", NumberTextForm::WithPointZero},
      {"1000000000000000", NumberTextForm::Other},  // 16 digits
      {"2.5", NumberTextForm::AsIs},
      {"-12.99", NumberTextForm::AsIs},
      {"0.5", NumberTextForm::AsIs},
      {"0.00001", NumberTextForm::AsIs},
      {"0.000001", NumberTextForm::Other},  // below 1e-5: exponent notation
      {"2.50", NumberTextForm::Other},      // written 2.5
      {"0.0", NumberTextForm::Other},
      {"1e2", NumberTextForm::Other},
      {"12345678901234.5", NumberTextForm::AsIs},
      {"1234567890123.456", NumberTextForm::Other},  // 16 digits
      {"0.1000000000000001", NumberTextForm::Other},
      {"0.123456789012345", NumberTextForm::AsIs},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(written_form_of_number(c.text), c.form) << c.text;
  }

  std::mt19937_64 random(20270102);
  std::vector<std::string> texts;
  for (const FormCase& c : cases) texts.emplace_back(c.text);
  const auto digits = [&random](std::size_t count, bool first_nonzero) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      const auto low = (i == 0 && first_nonzero) ? 1U : 0U;
      out.push_back(static_cast<char>('0' + low + random() % (10 - low)));
    }
    return out;
  };
  for (int i = 0; i < 200000; ++i) {
    const std::size_t integer_digits = random() % 18;
    std::string text = random() % 4 == 0 ? "-" : "";
    text += integer_digits == 0 ? "0" : digits(integer_digits, true);
    if (random() % 4 != 0) {
      text += ".";
      text += std::string(integer_digits == 0 ? random() % 7 : 0, '0');
      text += digits(1 + random() % 17, false);
    }
    if (random() % 16 == 0) {
      text += 'e';
      text += std::to_string(static_cast<int>(random() % 40) - 20);
    }
    texts.push_back(std::move(text));
  }
  for (const std::string& text : texts) {
    JsonReader reader(text);
    const auto value = reader.read_double();
    ASSERT_TRUE(value.has_value()) << text;
    const std::string written = format_json_double(*value);
    switch (written_form_of_number(text)) {
      case NumberTextForm::AsIs:
        ASSERT_EQ(text, written);
        break;
      case NumberTextForm::WithPointZero:
        ASSERT_EQ(written.substr(0, text.size()), text);
        ASSERT_EQ(written.substr(text.size()), ".0");
        break;
      case NumberTextForm::Other:
        break;
    }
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
