#pragma once

#include <string_view>

#include "valmora/mcp_server/mcp_messages.hpp"

namespace valmora::mcp_server {

// The prices tool's own argument `fields`: a list of member paths of an
// item ("ean", "productDetails.productName", "prices.price"), each item of
// the answer keeping only those members (product_api::select_item_fields).

// A `fields` value, for the texts that tell of the argument.
inline constexpr std::string_view kItemFieldsExample =
    R"(["ean", "productDetails.productName", "prices.price"])";

// The call with `fields` taken out of its arguments, so that the
// application gets the params of its method alone, and handed on as the
// request's item_fields; a `fields` that is null counts as absent. A
// `fields` that is no list of known member paths gets the tool error that
// says what it must be. Calls of the other tools pass as they came.
McpStep with_item_fields(ToolCallRequest call);

}  // namespace valmora::mcp_server
