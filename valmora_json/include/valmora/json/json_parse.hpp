#pragma once

#include <cstddef>
#include <string_view>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::json {

// The deepest nesting that a JsonValue built from text may have; the value
// itself counts as level 1. Deeper values are refused, so that no JsonValue is
// too deep to be written or destroyed.
inline constexpr std::size_t kDefaultMaxDepth = 127;

// Reads the next value from `reader` into a JsonValue. A value whose arrays
// and objects nest deeper than `max_depth` levels fails (its own level is
// 1). Members named twice keep the last value.
Result<JsonValue, JsonError> read_value(JsonReader& reader,
                                        std::size_t max_depth = kDefaultMaxDepth);

// Parses a whole text holding exactly one value (whitespace around it).
Result<JsonValue, JsonError> parse_json(std::string_view text,
                                        std::size_t max_depth = kDefaultMaxDepth);

}  // namespace valmora::json
