#pragma once

#include <cstdint>
#include <string>

#include "valmora/base/result.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::rpc_server::application {

// The sort direction as a client of the prices method writes it: "asc" or
// "desc".
enum class RpcSortOrder : std::uint8_t { Asc, Desc };

// Decodes a "sortOrder" value that is not null: the string "asc" or "desc",
// or an object whose single member has one of those names and the value
// null. Fails with the decoder message that the client is shown.
Result<RpcSortOrder, std::string> decode_rpc_sort_order(const json::JsonValue& value);

}  // namespace valmora::rpc_server::application
