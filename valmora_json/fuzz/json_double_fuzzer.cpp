// libFuzzer entry for double formatting. An input of exactly eight bytes is
// the bit pattern of a double; any other input is read as a JSON number. A
// finite double is written with the shortest digits that read back to the
// same bits, in the layout the writer promises.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_writer.hpp"

namespace {

std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The significant digits of a decimal text: no sign, point, exponent, or
// leading and trailing zeros ("-0.00120e5" gives "12").
std::string significant_digits(std::string_view text) {
  const std::size_t exponent = text.find_first_of("eE");
  if (exponent != std::string_view::npos) text = text.substr(0, exponent);
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "";
  const std::size_t last = digits.find_last_not_of('0');
  return digits.substr(first, last - first + 1);
}

void check_written_layout(std::string_view text, double value) {
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16);
  const std::size_t exponent = text.find('e');
  if (plain) {
    if (exponent != std::string_view::npos || text.find('.') == std::string_view::npos) {
      __builtin_trap();
    }
    if (text.back() == '.') __builtin_trap();
    return;
  }
  if (exponent == std::string_view::npos) __builtin_trap();
  const std::string_view power = text.substr(exponent + 1);
  const std::string_view power_digits = power.front() == '-' ? power.substr(1) : power;
  if (power_digits.empty() || power_digits.front() == '0') __builtin_trap();  // also refuses "+"
}

void check_double(double value) {
  using valmora::json::kMaxJsonDoubleSize;
  const std::string text = valmora::json::format_json_double(value);

  char buffer[kMaxJsonDoubleSize];
  const char* end = valmora::json::format_json_double_to(buffer, value);
  if (end < buffer || end > buffer + kMaxJsonDoubleSize) __builtin_trap();
  if (std::string_view(buffer, static_cast<std::size_t>(end - buffer)) != text) __builtin_trap();

  std::string appended = "x";
  valmora::json::write_json_double(appended, value);
  if (appended != "x" + text) __builtin_trap();

  check_written_layout(text, value);

  // Bit-exact read-back, both by the standard library and as JSON.
  double back = 0.0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), back);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) __builtin_trap();
  if (bits_of(back) != bits_of(value)) __builtin_trap();
  valmora::json::JsonReader reader(text);
  const auto number = reader.read_number();
  if (!number || !reader.finish()) __builtin_trap();
  if (number->kind != valmora::json::JsonNumber::Kind::Double) __builtin_trap();
  if (bits_of(number->double_value) != bits_of(value)) __builtin_trap();

  // Shortest: the standard library's shortest scientific form has the same
  // digits. (Its plain form writes large integers out in full.)
  char shortest[64];
  const auto written =
      std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
  if (written.ec != std::errc()) __builtin_trap();
  const std::string_view reference(shortest, static_cast<std::size_t>(written.ptr - shortest));
  if (significant_digits(text) != significant_digits(reference)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == sizeof(double)) {
    double value = 0.0;
    std::memcpy(&value, data, sizeof value);
    if (std::isfinite(value)) check_double(value);
    return 0;
  }
  valmora::json::JsonReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto number = reader.read_number();
  if (!number || !reader.finish()) return 0;
  check_double(number->as_double());
  return 0;
}
