#pragma once

#include <cstddef>
#include <string_view>

#include "valmora/base/ascii.hpp"
#include "valmora/json/plain_byte_runs.hpp"

// The common scalars of a body whose written text follows from their bytes
// alone, for the record transcoder to copy without reading them through
// JsonReader: a number of a price's shape and a string of plain ASCII. Each
// test takes the text from where a value is due and says how long the value
// is (0: not such a value, the reader decides). A value is only taken when
// the reader would accept it and the writer would write exactly the bytes
// given, and when a byte after it shows it complete, as a body arriving in
// pieces may stop in the middle of a value.
namespace valmora::json {

// How a number found at the start of a text is written: its first `kept`
// bytes as they stand, then ".0" when `point_zero`. `size` is the number's
// length in the text, 0 when it is not decided here.
struct PlainNumberText {
  std::size_t size = 0;
  std::size_t kept = 0;
  bool point_zero = false;
};

// A number -?(0|[1-9][0-9]*)(\.[0-9]+)? followed by ',', '}' or ']', whose
// value write_json_double writes from the same digits: the writer gives the
// shortest digits that read back, and a decimal of at most 15 significant
// digits is the only one of so few that names its double, so within plain
// notation (at least 1e-5, below 1e15) those digits are written with the
// zeros ending the fraction dropped, and ".0" for an integer. Anything else
// (an exponent, more digits, blanks after, the end of the text held now) is
// left to the reader.
inline PlainNumberText plain_number_text(std::string_view text) noexcept {
  constexpr std::size_t kMostSignificantDigits = 15;
  constexpr std::size_t kMostLeadingFractionZeros = 4;  // 0.00001 is 1e-5
  const detail::DigitWindow window = detail::digit_window(text);
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  const std::size_t integer_begin = at;
  if (at == text.size() || !ascii::is_digit(text[at])) return {};
  at = text[at] == '0' ? at + 1 : detail::skip_digits(text, window, at);
  const std::size_t integer_digits = at - integer_begin;
  std::size_t fraction_begin = at;
  std::size_t fraction_end = at;
  if (at < text.size() && text[at] == '.') {
    fraction_begin = at + 1;
    fraction_end = detail::skip_digits(text, window, fraction_begin);
    if (fraction_end == fraction_begin) return {};
    at = fraction_end;
  }
  if (at == text.size() || (text[at] != ',' && text[at] != '}' && text[at] != ']')) return {};
  const std::size_t size = at;
  if (fraction_begin == fraction_end) {  // an integer
    if (integer_digits > kMostSignificantDigits) return {};
    return {size, size, true};
  }
  std::size_t kept_end = fraction_end;
  while (kept_end > fraction_begin && text[kept_end - 1] == '0') --kept_end;
  if (kept_end == fraction_begin) {  // only zeros after the point: "5.00" is written "5.0"
    if (integer_digits > kMostSignificantDigits) return {};
    return {size, fraction_begin + 1, false};
  }
  std::size_t significant = kept_end - fraction_begin;
  if (text[integer_begin] == '0') {
    std::size_t zeros = 0;
    while (text[fraction_begin + zeros] == '0') ++zeros;
    if (zeros > kMostLeadingFractionZeros) return {};
    significant -= zeros;
  } else {
    significant += integer_digits;
  }
  if (significant > kMostSignificantDigits) return {};
  return {size, kept_end, false};
}

// The length of a string at the start of a text that holds only plain ASCII
// (no escape, no control byte, no byte of 0x80 or above) up to its closing
// quote, quotes included; 0 otherwise. Such a string is written as it stands.
std::size_t plain_string_size(std::string_view text) noexcept;

}  // namespace valmora::json
