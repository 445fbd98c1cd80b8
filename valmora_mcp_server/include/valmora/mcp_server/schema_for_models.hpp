#pragma once

#include <cstdint>
#include <string>

#include "valmora/base/result.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::mcp_server {

// The largest integer that a double holds exactly, 2^53 - 1: JavaScript
// clients and model APIs read larger bounds as other numbers.
inline constexpr std::uint64_t kLargestExactInteger = 9007199254740991;

// The schema of one argument in the form that models and their hosts read
// best: one JSON type. Of alternatives (oneOf, anyOf) the first that is not
// the null schema stays, with the outer description before its own; of a
// type list, its one type other than "null". A null argument is still taken
// as a left-out one when called; leaving the argument out of `required`
// says that it is optional. A maximum above kLargestExactInteger becomes
// kLargestExactInteger (the application still checks the real range). Fails
// when the argument has more than one type besides null, at any depth.
Result<json::JsonValue, std::string> argument_schema_for_models(const json::JsonValue& schema);

// The schema of a result with each type list written as anyOf of one type
// each ({"anyOf": [{"type": "number"}, {"type": "null"}]}), the form that
// clients convert without loss, and each maximum above kLargestExactInteger
// left out: such a bound says nothing that a model needs.
json::JsonValue result_schema_for_models(const json::JsonValue& schema);

}  // namespace valmora::mcp_server
