#pragma once

#include <string>

#include "valmora/rpc_server/application/failure_words.hpp"
#include "valmora/rpc_server/application/product_prices_params_error.hpp"

namespace valmora::mcp_server {

// What a tool's caller is told of an argument the prices tool refused, in
// plain words: the argument, what it must be and what it got ("page must be
// a whole number (0 or more); got the text \"2\"").
std::string argument_error_text(const rpc_server::application::ProductPricesParamsError& error);

// What a tool's caller is told of a failed source. An error status from 400
// to 499 (404 aside) is the price API refusing the request, with its status
// and the reason its body gives (refusal_reason); any other unavailable
// source keeps its message, and adds, when `base_uri_is_default`, that the
// default base URI was used and that VALMORA_BASE_URI sets it. Every other
// failure keeps its message.
std::string source_failure_text(const rpc_server::application::SourceFailure& failure,
                                bool base_uri_is_default);

// The words of the MCP server's failures.
rpc_server::application::FailureWords mcp_failure_words(bool base_uri_is_default);

}  // namespace valmora::mcp_server
