#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "valmora/json/json_value.hpp"

namespace valmora::json {

// Compact JSON output: no whitespace, object members in their held (sorted)
// order. Strings escape only '"', '\\' and characters below U+0020 (\b \f \n
// \r \t, else \u00xx in lower case); everything else is written as UTF-8.

// Appends `value` to `out`.
void write_json(std::string& out, const JsonValue& value);
std::string to_json(const JsonValue& value);

// Appends `text` as a quoted, escaped JSON string.
void write_json_string(std::string& out, std::string_view text);

// Appends a double in the shortest form that reads back as the same value:
// plain notation with at least one fractional digit for 1e-5 <= |x| < 1e16
// (2.0, 0.00001, 1.5), exponent notation outside (1e16, 1.5e-7, 1e-300).
// The double must be finite.
void write_json_double(std::string& out, double value);
std::string format_json_double(double value);

// The longest text of a double: "-1.2345678901234567e-308" has 24 bytes.
inline constexpr std::size_t kMaxJsonDoubleSize = 32;

// Writes the same text into `first`, which has room for kMaxJsonDoubleSize
// bytes, and returns the end of it.
char* format_json_double_to(char* first, double value);

// How write_json_double writes the value that a JSON number's text reads as:
// as that very text, as the text followed by ".0", or otherwise (then only
// writing the value tells).
enum class NumberTextForm : std::uint8_t { AsIs, WithPointZero, Other };
NumberTextForm written_form_of_number(std::string_view number_text) noexcept;

}  // namespace valmora::json
