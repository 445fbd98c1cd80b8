#pragma once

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

}  // namespace valmora::json
