// The transcoder copies plain strings and numbers from the body without the
// reader's scan. Whatever such a test takes, the reader must accept, with the
// same length, and the writer must write as the very bytes given; anything
// else it must leave to the reader.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_record_transcoder.hpp"
#include "valmora/json/json_text_appender.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/json/plain_scalar_text.hpp"

namespace valmora::json {
namespace {

// A value's length in the body and the text written of it.
struct ReadValue {
  std::size_t size = 0;
  std::string written;
};

// The number at the start of `body` as the transcoder reads it through the
// reader, or nothing when the reader refuses it. The text written of it
// must be the writer's own text of its value.
std::optional<ReadValue> number_by_reader(std::string_view body) {
  JsonReader reader(body);
  std::string_view text;
  const auto value = reader.read_double(text);
  if (!value) return std::nullopt;
  std::string written;
  JsonTextAppender out(written);
  detail::write_number_text(out, text, *value);
  out.flush();
  EXPECT_EQ(written, format_json_double(*value)) << body;
  return ReadValue{text.size(), written};
}

std::optional<ReadValue> plain_number(std::string_view body) {
  const PlainNumberText number = plain_number_text(body);
  if (number.size == 0) return std::nullopt;
  std::string written(body.substr(0, number.kept));
  if (number.point_zero) written += ".0";
  return ReadValue{number.size, written};
}

// True when the plain test takes the number; then it must agree with the reader.
bool plain_number_agrees(std::string_view body) {
  const auto plain = plain_number(body);
  if (!plain) return false;
  const auto read = number_by_reader(body);
  EXPECT_TRUE(read.has_value()) << body;
  if (read) {
    EXPECT_EQ(plain->size, read->size) << body;
    EXPECT_EQ(plain->written, read->written) << body;
  }
  return true;
}

struct NumberCase {
  const char* text;
  bool taken;  // when a ',', '}' or ']' follows it
};

const std::vector<NumberCase> kNumberCases = {
    // Prices as pages hold them.
    {"29.55", true},
    {"118.20", true},
    {"25", true},
    {"19.75", true},
    {"-3.5", true},
    // Zeros, signed and with zeros after the point.
    {"0", true},
    {"-0", true},
    {"0.0", true},
    {"-0.0", true},
    {"0.0000000", true},
    {"-0.000", true},
    // Zeros ending the fraction dropped.
    {"5.00", true},
    {"100.10", true},
    {"0.000010", true},
    {"0.0000100", true},
    {"1.50000000000000000000000", true},
    {"120.0", true},
    // The smallest plain values: 1e-5 and no smaller.
    {"0.00001", true},
    {"-0.00001", true},
    {"0.000001", false},
    {"0.0000099", false},
    // Fifteen significant digits and no more.
    {"123456789012345", true},
    {"999999999999999", true},
    {"1234567890123456", false},
    {"123456789012345.000", true},
    {"1234567890123456.0", false},
    {"12345678901234.5", true},
    {"12345678901234.56", false},
    {"999999999999999.9", false},
    {"1.23456789012345", true},
    {"1.234567890123456", false},
    {"0.123456789012345", true},
    {"0.1234567890123456", false},
    {"0.0000123456789012345", true},
    {"0.00001234567890123456", false},
    {"0.100000000000000000001", false},
    {"9007199254740993", false},
    {"18446744073709551616", false},
    // Exponents are the reader's.
    {"1e5", false},
    {"1E5", false},
    {"1.5e3", false},
    {"1.5E-3", false},
    {"0e0", false},
    // Not numbers, or not only one.
    {"00", false},
    {"01", false},
    {"-01", false},
    {"-", false},
    {"-a", false},
    {".5", false},
    {"+1", false},
    {"1.", false},
    {"1.e5", false},
    {"--1", false},
    {"0x1", false},
    {"1.2.3", false},
    {"null", false},
    {"\"1\"", false},
    {"", false},
    {" 1", false},
};

TEST(PlainNumberText, TakesTheCommonShapesAndAgreesWithTheReaderAndWriter) {
  for (const NumberCase& number : kNumberCases) {
    for (const std::string_view closing : {",", "}", "]"}) {
      const std::string body = concat({number.text, closing});
      EXPECT_EQ(plain_number_agrees(body), number.taken) << body;
    }
    // Where no ',', '}' or ']' shows the number complete, the reader decides.
    for (const std::string_view after : {"", " ", "\n", "e", "E", "0", "7", ".", "-", "+", "x"}) {
      const std::string body = concat({number.text, after});
      EXPECT_FALSE(plain_number_agrees(body)) << body;
    }
  }
}

// Every text of up to six bytes from the bytes numbers are made of.
TEST(PlainNumberText, AgreesWithTheReaderOnEveryShortText) {
  constexpr std::string_view kBytes = "-0159.e";
  std::vector<std::string> texts = {""};
  std::size_t taken = 0;
  for (std::size_t length = 1; length <= 6; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : texts) {
      for (const char byte : kBytes) longer.push_back(concat({text, std::string_view(&byte, 1)}));
    }
    texts = std::move(longer);
    for (const std::string& text : texts) {
      if (plain_number_agrees(concat({text, ","}))) ++taken;
      EXPECT_FALSE(plain_number_agrees(text)) << text;
    }
  }
  EXPECT_GT(taken, 1000U);
}

// Random decimals of every length up to past 20 digits either side of the
// point, rich in the zeros and nines where the edges lie.
TEST(PlainNumberText, AgreesWithTheReaderOnRandomDecimals) {
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto pick = [&state](std::uint64_t below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % below;
  };
  constexpr std::string_view kDigits = "0000999912345678";
  const auto digits = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += kDigits[pick(kDigits.size())];
    return text;
  };
  std::size_t taken = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text = pick(4) == 0 ? "-" : "";
    if (pick(3) == 0) {
      text += "0";
    } else {
      text += std::to_string(1 + pick(9));
      text += digits(pick(18));
    }
    if (pick(5) != 0) {
      text += ".";
      text += digits(1 + pick(22));
    }
    if (pick(20) == 0) {
      text += "e";
      text += std::to_string(pick(40));
    }
    text += "}";
    if (plain_number_agrees(text)) ++taken;
  }
  EXPECT_GT(taken, 50000U);
}

// The digit runs found a word at a time end where the byte loop ends them:
// a run of every length from every start, ended by each kind of byte (the
// neighbours of '0' and '9', bytes past 0x7F, and bytes that carry when 6 is
// added) or by the end of the text.
TEST(PlainNumberText, DigitRunsByWordsEndWhereTheByteLoopEnds) {
  const std::vector<std::string> enders = {
      "", "/", ":", ".", "-", "e", " ", "a", std::string(1, '\0'), "\x80", "\xb0", "\xfa", "\xff"};
  for (std::size_t start = 0; start <= 9; ++start) {
    for (std::size_t digits = 0; digits <= 40; ++digits) {
      for (const std::string& ender : enders) {
        for (std::size_t after = 0; after <= 17; ++after) {
          std::string text(start, 'x');
          for (std::size_t i = 0; i < digits; ++i) {
            text += static_cast<char>('0' + (i * 7 + start) % 10);
          }
          // An even count of bytes after is of digits, an odd one of 0xFF.
          const bool digits_after = after % 2 == 0;
          text += ender;
          text += std::string(after, digits_after ? '5' : '\xff');
          const std::size_t expected = detail::skip_digits_bytewise(text, start);
          const std::size_t run = digits + (ender.empty() && digits_after ? after : 0);
          ASSERT_EQ(expected, start + run) << text;
          EXPECT_EQ(detail::skip_digits_by_8(text, start), expected) << text;
          const std::string_view from_start = std::string_view(text).substr(start);
          EXPECT_EQ(detail::skip_digits(from_start, detail::digit_window(from_start), 0),
                    expected - start)
              << text;
          EXPECT_EQ(detail::skip_digits(text, detail::digit_window(text), start), expected) << text;
        }
      }
    }
  }
}

// The numbers of the table and numbers with digits at every place of a word,
// each followed by every count of bytes up to past a word, so that the end
// of the text falls at every place after them: whether one is taken and how
// it is written never depends on what follows its ending byte.
TEST(PlainNumberText, DecidesAlikeWhereverTheTextEnds) {
  std::vector<std::string> numbers;
  for (const NumberCase& number : kNumberCases) numbers.emplace_back(number.text);
  constexpr std::string_view kDigits = "98765432100000000000123";
  for (std::size_t length = 1; length <= kDigits.size(); ++length) {
    const std::string digits(kDigits.substr(kDigits.size() - length));
    for (std::size_t point = 1; point <= length; ++point) {
      std::string number = digits.substr(0, point);
      if (number.size() > 1 && number.front() == '0') continue;
      if (point < length) number = concat({number, ".", digits.substr(point)});
      numbers.push_back(number);
      numbers.push_back(concat({"-", number}));
    }
    numbers.push_back(concat({"0.", digits}));
  }
  std::size_t taken = 0;
  for (const std::string& number : numbers) {
    for (const std::string_view closing : {",", "}", "]", " ", "e", ""}) {
      const std::string complete = concat({number, closing});
      const PlainNumberText alone = plain_number_text(complete);
      if (alone.size != 0) ++taken;
      for (std::size_t after = 0; after <= 20; ++after) {
        for (const char filler : {'7', ',', '\xff'}) {
          const std::string body = concat({complete, std::string(after, filler)});
          const PlainNumberText followed = plain_number_text(body);
          if (closing.empty() && after != 0 && filler != '\xff') {
            continue;  // the filler goes on the number or ends it
          }
          EXPECT_EQ(followed.size, alone.size) << body;
          EXPECT_EQ(followed.kept, alone.kept) << body;
          EXPECT_EQ(followed.point_zero, alone.point_zero) << body;
          plain_number_agrees(body);
        }
      }
    }
    // Cut anywhere before its ending byte, a number is the reader's.
    for (std::size_t cut = 0; cut <= number.size(); ++cut) {
      EXPECT_EQ(plain_number_text(std::string_view(number).substr(0, cut)).size, 0U) << number;
    }
  }
  EXPECT_GT(taken, 250U);
}

// The string at the start of `body` as the transcoder reads it through the
// reader, when the reader takes it without unescaping.
std::optional<ReadValue> unescaped_string_by_reader(std::string_view body) {
  JsonReader reader(body);
  bool escaped = false;
  const auto text = reader.read_string_view(escaped);
  if (!text || escaped) return std::nullopt;
  std::string written;
  write_json_string(written, *text);
  return ReadValue{reader.offset(), written};
}

bool plain_string_agrees(std::string_view body) {
  const std::size_t size = plain_string_size(body);
  if (size == 0) return false;
  const auto read = unescaped_string_by_reader(body);
  EXPECT_TRUE(read.has_value()) << body;
  if (read) {
    EXPECT_EQ(size, read->size) << body;
    EXPECT_EQ(body.substr(0, size), read->written) << body;
  }
  return true;
}

struct StringCase {
  std::string text;
  bool taken;
};

TEST(PlainStringSize, TakesPlainAsciiAndAgreesWithTheReaderAndWriter) {
  const std::string long_plain(40, 'x');
  const std::vector<StringCase> cases = {
      {R"("")", true},
      {R"("plain")", true},
      {R"("2024-05-17",)", true},
      {R"("a"b")", true},
      {"\"DEL \x7f stays\"", true},
      {concat({"\"", long_plain, "\""}), true},
      {concat({"\"", long_plain, "\"", long_plain}), true},
      {R"("a\"b")", false},
      {R"("\u010cokolada")", false},
      {concat({"\"", long_plain, "\\n\""}), false},
      {"\"\xc5\xa1\"", false},
      {concat({"\"", long_plain, "\xc3\xa9\""}), false},
      {"\"\xff\"", false},
      {"\"\x01\"", false},
      {"\"tab\tin\"", false},
      {"\"\x1f\"", false},
      {R"("unterminated)", false},
      {concat({"\"", long_plain}), false},
      {R"(")", false},
      {R"(x")", false},
      {R"( "a")", false},
      {"", false},
  };
  for (const StringCase& string_case : cases) {
    EXPECT_EQ(plain_string_agrees(string_case.text), string_case.taken) << string_case.text;
  }
}

// A byte of each kind at each place of strings around the 16 bytes a
// vector compares, and every string cut short.
TEST(PlainStringSize, AgreesWithTheReaderWhereverASpecialByteStands) {
  const std::vector<std::string> specials = {"\"",   "\\",   "\\\"", "\\u0041",  "\x01", "\x1f",
                                             "\x7f", "\x80", "\xc3", "\xc3\xa9", "\n",   " "};
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const std::string& special : specials) {
        std::string body = concat({"\"", std::string(length, 'a'), "\""});
        body.insert(1 + at, special);
        for (std::size_t cut = 0; cut <= body.size(); ++cut) {
          plain_string_agrees(std::string_view(body).substr(0, cut));
        }
      }
    }
  }
}

}  // namespace
}  // namespace valmora::json
