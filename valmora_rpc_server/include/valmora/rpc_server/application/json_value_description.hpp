#pragma once

#include <string>

#include "valmora/json/json_value.hpp"

namespace valmora::rpc_server::application {

// How a decoder message names an offending value: "null", "boolean `true`",
// "integer `-3`", "floating point `1.0`", "string \"a\\\"b\"", "sequence" or
// "map". A string is quoted and escaped so that the description always stays
// on one line and is valid UTF-8, whatever the string holds.
std::string describe_json_value(const json::JsonValue& value);

}  // namespace valmora::rpc_server::application
