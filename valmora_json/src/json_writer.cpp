#include "valmora/json/json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "exact_powers_of_ten.hpp"
#include "string_scan.hpp"
#include "valmora/base/ascii.hpp"

namespace valmora::json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

template <class Integer>
void write_integer(std::string& out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void write_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out.append("\\\"");
      return;
    case '\\':
      out.append("\\\\");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    default: {
      const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
      out.append(escape, sizeof escape);
      return;
    }
  }
}

// "00" to "99", for writing decimal digits two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Lays out the `count` lowest decimal digits of `value` backwards from `end`,
// two at a time; gives the first of them and leaves the rest in `value`.
char* write_low_digits(char* end, std::uint64_t& value, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return end;
}

// Most doubles of a price page are short decimals (12.99, 0.25), and for
// those the shortest digits come without a general conversion: the fewest
// fractional digits k for which the integer m nearest to |value| * 10^k reads
// back, as m / 10^k, as exactly `value`. While m stays below 2^50, decimals
// of k fractional digits lie more than four neighbouring doubles apart, so at
// most one of them reads back as `value` and the rounded product finds it.
// A decimal of fewer digits that reads back is that same one with trailing
// zeros, so each try also covers the shorter ones: cents come first (most
// prices have them), then four digits, then one more at a time, and the
// zeros are dropped. m and 10^k are exact doubles, so the one division rounds
// as reading the decimal would.
// Returns nullptr, writing nothing, when the value is not such a decimal in
// the plain range (1e-5 <= |value|, m < 2^50); else the end of the text.
char* format_short_decimal(char* first, double value) {
  constexpr double kLimit = 1125899906842624.0;  // 2^50
  constexpr int kLastDigits = static_cast<int>(std::size(detail::kExactPowersOfTen)) - 1;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-5 && magnitude < kLimit)) return nullptr;
  for (int k = 2; k <= kLastDigits; k = k == 2 ? 4 : k + 1) {
    // Where a decimal reads back, the product lies within a quarter of its
    // digits and the addition errs by an eighth at most, so adding a half
    // and truncating finds them; elsewhere any integer fails the check.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    auto digits_value = static_cast<std::uint64_t>(magnitude * detail::kExactPowersOfTen[k] + 0.5);
    const auto scaled = static_cast<double>(digits_value);
    if (scaled >= kLimit) return nullptr;
    if (scaled / detail::kExactPowersOfTen[k] != magnitude) continue;
    int fraction_digits = k;
    while (fraction_digits > 0 && digits_value % 10 == 0) {
      digits_value /= 10;
      --fraction_digits;
    }
    // Laid out from the last digit back: the fractional digits (or "0" when
    // there are none), the point, the integer digits, the sign. The text
    // ends in the middle of `buffer`, so that a fixed-size copy of
    // kMaxJsonDoubleSize bytes from its start stays inside `buffer`.
    char buffer[2 * kMaxJsonDoubleSize];
    char* const end = buffer + kMaxJsonDoubleSize;
    char* p = end;
    if (fraction_digits == 0) {
      *--p = '0';
    } else {
      p = write_low_digits(p, digits_value, fraction_digits);
    }
    *--p = '.';
    while (digits_value >= 10) p = write_low_digits(p, digits_value, 2);
    if (digits_value != 0 || *p == '.') *--p = static_cast<char>('0' + digits_value);
    if (value < 0) *--p = '-';
    std::memcpy(first, p, kMaxJsonDoubleSize);
    return first + (end - p);
  }
  return nullptr;
}

// Writes one scalar value; false when `value` is an array or an object.
bool write_scalar(std::string& out, const JsonValue& value) {
  const JsonValue::Storage& storage = value.storage();
  if (const auto* text = std::get_if<std::string>(&storage)) {
    write_json_string(out, *text);
  } else if (const auto* number = std::get_if<std::uint64_t>(&storage)) {
    write_integer(out, *number);
  } else if (const auto* negative = std::get_if<std::int64_t>(&storage)) {
    write_integer(out, *negative);
  } else if (const auto* real = std::get_if<double>(&storage)) {
    write_json_double(out, *real);
  } else if (const auto* flag = std::get_if<bool>(&storage)) {
    out.append(*flag ? "true" : "false");
  } else if (std::holds_alternative<std::nullptr_t>(storage)) {
    out.append("null");
  } else {
    return false;
  }
  return true;
}

// An array or object being written, and the index of its next element.
struct OpenContainer {
  const JsonValue* value;
  std::size_t next;
};

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* run_end = detail::skip_write_plain(p, end);
  if (run_end == end) {
    // Most strings need no escape: one resize and one copy.
    const std::size_t start = out.size();
    out.resize(start + text.size() + 2);
    char* const target = out.data() + start;
    target[0] = '"';
    if (!text.empty()) std::memcpy(target + 1, text.data(), text.size());
    target[text.size() + 1] = '"';
    return;
  }
  out.push_back('"');
  for (;;) {
    out.append(p, static_cast<std::size_t>(run_end - p));
    if (run_end == end) break;
    write_escape(out, static_cast<unsigned char>(*run_end));
    p = run_end + 1;
    run_end = detail::skip_write_plain(p, end);
  }
  out.push_back('"');
}

char* format_json_double_to(char* first, double value) {
  const auto copy = [first](std::string_view text) {
    std::memcpy(first, text.data(), text.size());
    return first + text.size();
  };
  if (!std::isfinite(value)) {
    return copy("null");  // not JSON; callers never pass these
  }
  if (value == 0.0) return copy(std::signbit(value) ? "-0.0" : "0.0");
  if (char* const end = format_short_decimal(first, value)) return end;
  // The shortest digits that read back as `value`, as d.ddde[+-]xx.
  char scientific[32];
  const char* const scientific_end = std::to_chars(scientific, scientific + sizeof scientific,
                                                   value, std::chars_format::scientific)
                                         .ptr;
  const char* p = scientific;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[20];
  int digit_count = 0;
  for (; p != scientific_end && *p != 'e'; ++p) {
    if (*p != '.') digits[digit_count++] = *p;
  }
  ++p;  // 'e'
  const bool exponent_negative = *p == '-';
  ++p;  // sign
  int exponent = 0;
  for (; p != scientific_end; ++p) {
    exponent = exponent * 10 + (*p - '0');
  }
  if (exponent_negative) exponent = -exponent;

  // Value = d.ddd * 10^exponent.
  char* o = first;
  if (negative) *o++ = '-';
  if (exponent >= -5 && exponent < 16) {
    if (exponent >= 0) {
      const int integer_digits = exponent + 1;
      for (int i = 0; i < integer_digits; ++i) {
        *o++ = i < digit_count ? digits[i] : '0';
      }
      *o++ = '.';
      if (digit_count > integer_digits) {
        for (int i = integer_digits; i < digit_count; ++i) *o++ = digits[i];
      } else {
        *o++ = '0';
      }
    } else {
      *o++ = '0';
      *o++ = '.';
      for (int i = 1; i < -exponent; ++i) *o++ = '0';
      for (int i = 0; i < digit_count; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (digit_count > 1) {
      *o++ = '.';
      for (int i = 1; i < digit_count; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    o = std::to_chars(o, first + kMaxJsonDoubleSize, exponent).ptr;
  }
  return o;
}

void write_json_double(std::string& out, double value) {
  char buffer[kMaxJsonDoubleSize];
  out.append(buffer, format_json_double_to(buffer, value));
}

// A number of at most 15 significant digits names one double, and no
// shorter number names it; the writer writes those digits in plain notation
// from 1e-5 up, and 15 digits keep the integer part below 1e15. So a text
// without exponent, with at most 15 significant digits and no zero ending
// its fraction, at or above 1e-5 or zero, is written as it stands; with no
// fraction, ".0" follows it.
NumberTextForm written_form_of_number(std::string_view number_text) noexcept {
  constexpr std::size_t kMostSignificantDigits = 15;
  constexpr std::size_t kMostLeadingFractionZeros = 4;  // 0.00001 is 1e-5
  std::size_t at = 0;
  if (at < number_text.size() && number_text[at] == '-') ++at;
  const std::size_t integer_begin = at;
  while (at < number_text.size() && ascii::is_digit(number_text[at])) ++at;
  const std::size_t integer_digits = at - integer_begin;
  if (integer_digits == 0 || (integer_digits > 1 && number_text[integer_begin] == '0')) {
    return NumberTextForm::Other;  // not a JSON number
  }
  const bool integer_zero = number_text[integer_begin] == '0';
  if (at == number_text.size()) {
    return integer_digits <= kMostSignificantDigits ? NumberTextForm::WithPointZero
                                                    : NumberTextForm::Other;
  }
  if (number_text[at] != '.') return NumberTextForm::Other;  // an exponent
  const std::size_t fraction_begin = ++at;
  while (at < number_text.size() && ascii::is_digit(number_text[at])) ++at;
  if (at != number_text.size() || at == fraction_begin || number_text[at - 1] == '0') {
    return NumberTextForm::Other;
  }
  std::size_t significant = at - fraction_begin;
  if (integer_zero) {
    std::size_t zeros = 0;
    while (number_text[fraction_begin + zeros] == '0') ++zeros;
    if (zeros > kMostLeadingFractionZeros) return NumberTextForm::Other;
    significant -= zeros;
  } else {
    significant += integer_digits;
  }
  return significant <= kMostSignificantDigits ? NumberTextForm::AsIs : NumberTextForm::Other;
}

std::string format_json_double(double value) {
  std::string out;
  write_json_double(out, value);
  return out;
}

void write_json(std::string& out, const JsonValue& value) {
  if (write_scalar(out, value)) return;
  // Containers are walked with an explicit stack: a value built in code may
  // nest deeper than any call stack allows.
  std::vector<OpenContainer> open;
  const JsonValue* current = &value;
  for (;;) {
    // `current` is a container to open, or a scalar already written.
    if (current != nullptr) {
      if (current->is_array()) {
        out.push_back('[');
      } else {
        out.push_back('{');
      }
      open.push_back(OpenContainer{current, 0});
      current = nullptr;
    }
    OpenContainer& top = open.back();
    const JsonValue* element = nullptr;
    if (top.value->is_array()) {
      const JsonArray& array = top.value->as_array();
      if (top.next < array.size()) {
        if (top.next != 0) out.push_back(',');
        element = &array[top.next++];
      } else {
        out.push_back(']');
      }
    } else {
      const JsonObject& object = top.value->as_object();
      if (top.next < object.size()) {
        if (top.next != 0) out.push_back(',');
        const JsonMember& member = object.begin()[top.next++];
        write_json_string(out, member.name);
        out.push_back(':');
        element = &member.value;
      } else {
        out.push_back('}');
      }
    }
    if (element == nullptr) {
      open.pop_back();
      if (open.empty()) return;
    } else if (!write_scalar(out, *element)) {
      current = element;
    }
  }
}

std::string to_json(const JsonValue& value) {
  std::string out;
  write_json(out, value);
  return out;
}

}  // namespace valmora::json
