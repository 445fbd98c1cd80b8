#pragma once

#include <concepts>

#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace valmora::rpc_server::ports {

// What the request loop calls for each decoded request: a read-only handler
// that turns every request into exactly one response and never fails (every
// failure inside it is already an error response).
template <class Handler>
concept RpcRequestHandler = requires(const Handler& handler, domain::RpcRequest request) {
  { handler.handle_request(std::move(request)) } -> std::same_as<domain::RpcResponse>;
};

}  // namespace valmora::rpc_server::ports
