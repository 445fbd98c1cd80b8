#pragma once

// The request handler behind the fuzz targets of both stdio loops: no
// remote, but the same params check of the prices method as the real
// handler, so that refused params are answered as errors.

#include <optional>
#include <utility>

#include "valmora/json/json_value.hpp"
#include "valmora/rpc_server/application/product_prices_current_day_params.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace valmora::rpc_server::fuzz_support {

// Answers the prices method through its params check and echoes every
// request it lets through as an object of its method and params (null when
// there are none): an object, which is what a tool's result must be.
struct EchoHandler {
  static domain::RpcResponse handle_request(domain::RpcRequest request) {
    using domain::RpcResponse;
    if (request.method == "product-prices.current-day.get") {
      auto query = application::product_prices_query_from_params(request.params);
      if (!query) return RpcResponse::invalid_params(std::move(request.id), query.error());
    }
    json::JsonObject echo;
    echo.insert_or_assign("method", json::JsonValue(std::move(request.method)));
    echo.insert_or_assign("params",
                          request.params ? std::move(*request.params) : json::JsonValue());
    return RpcResponse{std::move(request.id), json::JsonValue(std::move(echo)), std::nullopt};
  }
};

}  // namespace valmora::rpc_server::fuzz_support
