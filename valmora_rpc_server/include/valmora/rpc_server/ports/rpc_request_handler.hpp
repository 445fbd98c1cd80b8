#pragma once

#include <concepts>
#include <utility>

#include "valmora/rpc_server/domain/rpc_protocol.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::rpc_server::ports {

// What the request loop calls for each decoded request: a read-only handler
// that turns every request into exactly one response and never fails (every
// failure inside it is already an error response).
template <class Handler>
concept RpcRequestHandler = requires(const Handler& handler, domain::RpcRequest request) {
  { handler.handle_request(std::move(request)) } -> std::same_as<domain::RpcResponse>;
};

// A response now, or after a GET (see web_client::Fetch).
using RpcResponseFetch = web_client::Fetch<domain::RpcResponse>;

// A handler that can also answer later offers start_request, which gives the
// response now or after a GET, so that several requests can wait on the
// network together.
template <class Handler>
concept RpcRequestStarter = requires(const Handler& handler, domain::RpcRequest request) {
  { handler.start_request(std::move(request)) } -> std::same_as<RpcResponseFetch>;
};

// The response to `request`: later when the handler can answer later, else
// now.
template <RpcRequestHandler Handler>
RpcResponseFetch start_request(const Handler& handler, domain::RpcRequest request) {
  if constexpr (RpcRequestStarter<Handler>) {
    return handler.start_request(std::move(request));
  } else {
    return RpcResponseFetch::ready(handler.handle_request(std::move(request)));
  }
}

}  // namespace valmora::rpc_server::ports
