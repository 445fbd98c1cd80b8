#include "valmora/json/json_reader.hpp"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "exact_powers_of_ten.hpp"
#include "string_scan.hpp"
#include "valmora/base/ascii.hpp"
#include "valmora/base/utf8.hpp"

namespace valmora::json {

namespace {

using detail::byte_at;

using ascii::hex_value;
using ascii::is_digit;

// Reads the four hexadecimal digits of a \u escape; false when they are not.
bool read_hex4(const char* p, const char* end, unsigned& value) noexcept {
  if (end - p < 4) {
    return false;
  }
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(p[i]);
    if (digit < 0) {
      return false;
    }
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

// Parses a run of decimal digits as an exponent, saturating far beyond any
// exponent a double can have.
long saturated_decimal(const char* first, const char* last) noexcept {
  long value = 0;
  for (; first != last; ++first) {
    value = value * 10 + (*first - '0');
    if (value > 100'000'000) {
      return 100'000'000;
    }
  }
  return value;
}

// The common short decimals (prices, coordinates) without a full
// conversion: `digits` holds all digits of the number (at most 19, so they
// are exact), `scale` the power of ten to apply. When the digits are at most
// 2^53 and the scale at most 22 either way, both operands are exact doubles
// and one correctly rounded multiplication or division gives the correctly
// rounded value. Anything else is left to std::from_chars.
std::optional<double> exact_small_decimal(std::uint64_t digits, long scale) noexcept {
  if (digits > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) {
    return std::nullopt;
  }
  const auto mantissa = static_cast<double>(digits);
  if (scale < 0) {
    return mantissa / detail::kExactPowersOfTen[-scale];
  }
  return mantissa * detail::kExactPowersOfTen[scale];
}

// Appends the decimal digits at `p` to `digits` (wrapping past 19 digits,
// which callers check by counting) and returns the first byte after them.
const char* accumulate_digits(const char* p, const char* end, std::uint64_t& digits) noexcept {
  while (p != end && is_digit(*p)) {
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    ++p;
  }
  return p;
}

// A number's text as the grammar divides it, with its digits gathered on the
// way. Classifying it is the one pass over its bytes; reading it as an
// integer or as a decimal works from this alone.
struct NumberText {
  const char* begin = nullptr;  // the sign or the first digit
  const char* end = nullptr;    // the first byte after the number
  const char* integer_begin = nullptr;
  const char* integer_end = nullptr;
  const char* fraction_begin = nullptr;  // both equal integer_end without a fraction
  const char* fraction_end = nullptr;
  long exponent = 0;         // saturated far beyond any a double can have
  std::uint64_t digits = 0;  // of the integer and the fraction, exact up to 19 of them
  bool negative = false;
  bool integral = true;  // neither a fraction nor an exponent

  long integer_digits() const noexcept { return static_cast<long>(integer_end - integer_begin); }
  long fraction_digits() const noexcept { return static_cast<long>(fraction_end - fraction_begin); }
};

// Classifies the number at `begin` following the JSON grammar exactly.
// Returns why it is not a number, or nullptr.
const char* classify_number(const char* begin, const char* end, NumberText& number) noexcept {
  const char* p = begin;
  number.begin = begin;
  number.negative = *p == '-';
  if (number.negative) {
    ++p;
  }
  number.integer_begin = p;
  if (p == end || !is_digit(*p)) {
    return "invalid number";
  }
  if (*p == '0') {
    ++p;
  } else {
    p = accumulate_digits(p, end, number.digits);
  }
  number.integer_end = p;
  number.fraction_begin = p;
  number.fraction_end = p;
  if (p != end && *p == '.') {
    ++p;
    number.fraction_begin = p;
    if (p == end || !is_digit(*p)) {
      return "invalid number: digits must follow the decimal point";
    }
    p = accumulate_digits(p, end, number.digits);
    number.fraction_end = p;
    number.integral = false;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    const char* const exponent_begin = p;
    if (p == end || !is_digit(*p)) {
      return "invalid number: digits must follow the exponent";
    }
    while (p != end && is_digit(*p)) ++p;
    number.exponent = saturated_decimal(exponent_begin, p);
    if (exponent_negative) {
      number.exponent = -number.exponent;
    }
    number.integral = false;
  }
  number.end = p;
  return nullptr;
}

// The magnitude of an integral number when it fits in 64 bits. Up to 19
// digits the gathered ones are exact; twenty may still fit and are counted
// again, checked.
std::optional<std::uint64_t> integer_magnitude(const NumberText& number) noexcept {
  const long integer_digits = number.integer_digits();
  if (integer_digits <= 19) {
    return number.digits;
  }
  if (integer_digits > 20) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  for (const char* digit = number.integer_begin; digit != number.integer_end; ++digit) {
    const auto value = static_cast<std::uint64_t>(*digit - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - value) / 10) {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + value;
  }
  return magnitude;
}

// Reads an integral number as a 64-bit integer into `out` (when set).
// False when it is none: it is then read as a decimal.
bool read_integer(const NumberText& number, JsonNumber* out) noexcept {
  const std::optional<std::uint64_t> magnitude = integer_magnitude(number);
  constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 63;
  // "-0" is not a negative integer: it goes on as the double -0.0, which
  // keeps its sign when written back.
  if (!magnitude || (number.negative && (*magnitude == 0 || *magnitude > kSignedLimit))) {
    return false;
  }
  if (out != nullptr) {
    if (!number.negative) {
      out->kind = JsonNumber::Kind::Unsigned;
      out->unsigned_value = *magnitude;
    } else {
      out->kind = JsonNumber::Kind::Signed;
      out->signed_value = *magnitude == kSignedLimit ? std::numeric_limits<std::int64_t>::min()
                                                     : -static_cast<std::int64_t>(*magnitude);
    }
  }
  return true;
}

// Converts a number with std::from_chars into `value`, a number too small
// for a double reading as zero. Returns why it cannot be read, or nullptr.
const char* convert_decimal(const NumberText& number, double& value) noexcept {
  const auto [end_of_number, error_code] = std::from_chars(number.begin, number.end, value);
  if (error_code == std::errc::result_out_of_range) {
    // Out of range either way: decide by the decimal magnitude whether the
    // number is too large (an error) or too small (it reads as zero).
    long magnitude_exponent = number.exponent;
    if (*number.integer_begin != '0') {
      magnitude_exponent += number.integer_digits();
    } else {
      const char* digit = number.fraction_begin;
      while (digit != number.fraction_end && *digit == '0') ++digit;
      magnitude_exponent -= static_cast<long>(digit - number.fraction_begin);
    }
    if (magnitude_exponent > 0) {
      return "number out of range";
    }
    value = number.negative ? -0.0 : 0.0;
  } else if (error_code != std::errc() || end_of_number != number.end) {
    return "invalid number";
  }
  return nullptr;
}

// Reads a number that is no 64-bit integer as a double into `out` (when
// set). Returns why it cannot be read, or nullptr.
const char* read_decimal(const NumberText& number, JsonNumber* out) noexcept {
  // A value below 10^(integer digits + exponent) cannot reach the largest
  // double (about 1.8e308), so a number that is only validated needs no
  // conversion then.
  if (out == nullptr) {
    if (number.integer_digits() + number.exponent <= 308) {
      return nullptr;
    }
  } else if (const auto exact = number.integer_digits() + number.fraction_digits() <= 19
                                    ? exact_small_decimal(
                                          number.digits, number.exponent - number.fraction_digits())
                                    : std::nullopt) {
    out->kind = JsonNumber::Kind::Double;
    out->double_value = number.negative ? -*exact : *exact;
    return nullptr;
  }
  double value = 0.0;
  if (const char* fault = convert_decimal(number, value)) {
    return fault;
  }
  if (out != nullptr) {
    out->kind = JsonNumber::Kind::Double;
    out->double_value = value;
  }
  return nullptr;
}

}  // namespace

JsonReader::JsonReader(std::string_view text) noexcept
    : text_(text.data() == nullptr ? std::string_view("") : text) {}

std::size_t JsonReader::offset() const noexcept { return position_; }

void JsonReader::mark(JsonReaderMark& out) const {
  out.position = position_;
  out.open.assign(open_.begin(), open_.end());
  out.first_in_container = first_in_container_;
  out.value_expected = value_expected_;
}

void JsonReader::rewind(const JsonReaderMark& mark) {
  position_ = mark.position;
  open_.assign(mark.open.begin(), mark.open.end());
  first_in_container_ = mark.first_in_container;
  value_expected_ = mark.value_expected;
}

void JsonReader::continue_in(std::string_view text) noexcept {
  text_ = text.data() == nullptr ? std::string_view("") : text;
  position_ = 0;
}

bool JsonReader::set_error(const char* message, std::size_t offset) noexcept {
  error_message_ = message;
  error_offset_ = offset;
  return false;
}

bool JsonReader::set_error_at(const char* message, const char* at) noexcept {
  return set_error(message, static_cast<std::size_t>(at - text_.data()));
}

JsonError JsonReader::error() const { return JsonError{error_message_, error_offset_}; }

JsonError JsonReader::error_here(const char* message) const {
  return JsonError{message, position_};
}

// Reads the string whose opening quote is at the current position, handing
// its bytes to `copy`: runs that stand as they are, and escapes unescaped.
bool JsonReader::scan_string(StringCopy& copy) {
  const char* const end = text_.data() + text_.size();
  const char* p = text_.data() + position_ + 1;
  const char* run = p;  // first byte not yet handed to `copy`
  for (;;) {
    p = detail::skip_read_plain(p, end);
    if (p == end) {
      return set_error_at("unterminated string", p);
    }
    const unsigned c = byte_at(p);
    if (c == '"') {
      copy.keep(run, p);
      position_ = static_cast<std::size_t>(p + 1 - text_.data());
      return true;
    }
    if (c == '\\') {
      p = scan_escape(p, copy.before_escape(run, p));
      if (p == nullptr) {
        return false;
      }
      run = p;
      continue;
    }
    if (c < 0x20) {
      return set_error_at("control character in string", p);
    }
    // Non-ASCII text usually comes in runs of multi-byte sequences.
    do {
      const utf8::Sequence sequence = utf8::next_sequence(p, end);
      if (!sequence.valid) {
        return set_error_at("invalid UTF-8 in string", p);
      }
      p += sequence.length;
    } while (p != end && byte_at(p) >= 0x80);
  }
}

// Reads the escape at `p` (a backslash), appending what it stands for to
// `out` when set. Returns the byte after it, or nullptr.
const char* JsonReader::scan_escape(const char* p, std::string* out) {
  const char* const end = text_.data() + text_.size();
  if (end - p < 2) {
    set_error_at("unterminated string", end);
    return nullptr;
  }
  char simple = 0;
  switch (p[1]) {
    case '"':
      simple = '"';
      break;
    case '\\':
      simple = '\\';
      break;
    case '/':
      simple = '/';
      break;
    case 'b':
      simple = '\b';
      break;
    case 'f':
      simple = '\f';
      break;
    case 'n':
      simple = '\n';
      break;
    case 'r':
      simple = '\r';
      break;
    case 't':
      simple = '\t';
      break;
    case 'u': {
      unsigned code_point = 0;
      if (!read_hex4(p + 2, end, code_point)) {
        set_error_at("invalid \\u escape", p);
        return nullptr;
      }
      const char* next = p + 6;
      if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
        set_error_at("lone low surrogate in \\u escape", p);
        return nullptr;
      }
      if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        unsigned low = 0;
        if (end - next < 6 || next[0] != '\\' || next[1] != 'u' || !read_hex4(next + 2, end, low) ||
            low < 0xDC00 || low > 0xDFFF) {
          set_error_at("lone high surrogate in \\u escape", p);
          return nullptr;
        }
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
        next += 6;
      }
      if (out != nullptr) {
        utf8::append(*out, code_point);
      }
      return next;
    }
    default:
      set_error_at("invalid escape in string", p);
      return nullptr;
  }
  if (out != nullptr) {
    out->push_back(simple);
  }
  return p + 2;
}

// Reads the number at the current position: one pass classifies it and
// gathers its digits, then it is read as a 64-bit integer when it is one,
// else as a double. With `out` null the number is only validated, which
// still includes the check that it does not overflow a double.
bool JsonReader::scan_number(JsonNumber* out) {
  const char* const begin = text_.data() + position_;
  NumberText number;
  if (const char* fault = classify_number(begin, text_.data() + text_.size(), number)) {
    return set_error_at(fault, begin);
  }
  position_ = static_cast<std::size_t>(number.end - text_.data());
  if (number.integral && read_integer(number, out)) {
    return true;
  }
  if (const char* fault = read_decimal(number, out)) {
    return set_error_at(fault, begin);
  }
  return true;
}

// Reads a member name at the current position (after whitespace) and the
// ":" after it. `name` is set to the unescaped name when asked for.
bool JsonReader::scan_member_name(std::string_view* name) {
  skip_whitespace();
  if (position_ >= text_.size() || text_[position_] != '"') {
    return set_error("expected a member name", position_);
  }
  if (name == nullptr) {
    if (!skip_string()) {
      return false;
    }
  } else {
    bool escaped = false;
    if (!view_string(*name, escaped)) {
      return false;
    }
  }
  skip_whitespace();
  if (position_ >= text_.size() || text_[position_] != ':') {
    return set_error("expected ':' after a member name", position_);
  }
  ++position_;
  return true;
}

Result<bool, JsonError> JsonReader::read_bool() {
  if (!take_value()) {
    return fail(error());
  }
  const bool value = text_[position_] == 't';
  if (!scan_literal(value ? "true" : "false")) {
    return fail(error());
  }
  return value;
}

Result<std::string, JsonError> JsonReader::read_string() {
  std::string out;
  auto result = read_string(out);
  if (!result) {
    return fail(std::move(result).error());
  }
  return out;
}

Result<std::optional<std::string_view>, JsonError> JsonReader::next_member() {
  constexpr ContainerTexts kObject{'{',
                                   '}',
                                   "not inside an object",
                                   "the previous member's value was not read",
                                   "unterminated object",
                                   "expected ',' or '}' in object"};
  switch (next_entry(kObject)) {
    case Entry::Failed:
      return fail(error());
    case Entry::Ended:
      return std::optional<std::string_view>();
    case Entry::Next:
      break;
  }
  std::string_view name;
  if (!scan_member_name(&name)) {
    return fail(error());
  }
  first_in_container_ = false;
  value_expected_ = true;
  return std::optional<std::string_view>(name);
}

// Skips one value of any depth. Containers opened on the way are tracked in
// `open_` above the reader's own ones, so nothing recurses.
bool JsonReader::skip_one_value() {
  const std::size_t base_depth = open_.size();
  const char* const data = text_.data();
  const std::size_t size = text_.size();
  for (;;) {
    // A value starts here.
    skip_whitespace();
    if (position_ >= size) {
      return set_error("unexpected end of text, expected a value", position_);
    }
    const char c = data[position_];
    if (c == '[' || c == '{') {
      ++position_;
      skip_whitespace();
      const char close = c == '[' ? ']' : '}';
      if (position_ < size && data[position_] == close) {
        ++position_;
      } else {
        open_.push_back(c);
        if (c == '{' && !scan_member_name(nullptr)) {
          return false;
        }
        continue;
      }
    } else if (c == '"') {
      if (!skip_string()) {
        return false;
      }
    } else if (c == '-' || is_digit(c)) {
      if (!scan_number(nullptr)) {
        return false;
      }
    } else if (c == 't') {
      if (!scan_literal("true")) return false;
    } else if (c == 'f') {
      if (!scan_literal("false")) return false;
    } else if (c == 'n') {
      if (!scan_literal("null")) return false;
    } else {
      return set_error("unexpected character, expected a value", position_);
    }

    // A value has ended: close the containers that end after it, until
    // another value is due or the skipped value is complete.
    for (;;) {
      if (open_.size() == base_depth) {
        return true;
      }
      skip_whitespace();
      if (position_ >= size) {
        return set_error("unexpected end of text inside a container", position_);
      }
      const char next = data[position_];
      const char open = open_.back();
      if (next == ',') {
        ++position_;
        if (open == '{' && !scan_member_name(nullptr)) {
          return false;
        }
        break;
      }
      if (next != (open == '[' ? ']' : '}')) {
        return set_error(
            open == '[' ? "expected ',' or ']' in array" : "expected ',' or '}' in object",
            position_);
      }
      ++position_;
      open_.pop_back();
    }
  }
}

Result<void, JsonError> JsonReader::skip_value() {
  if (!take_value() || !skip_one_value()) {
    return fail(error());
  }
  return {};
}

Result<void, JsonError> JsonReader::finish() {
  skip_whitespace();
  if (!open_.empty()) {
    return fail(JsonError{"unterminated array or object", position_});
  }
  if (value_expected_) {
    return fail(JsonError{"expected a value", position_});
  }
  if (position_ != text_.size()) {
    return fail(JsonError{"unexpected text after the value", position_});
  }
  return {};
}

}  // namespace valmora::json
