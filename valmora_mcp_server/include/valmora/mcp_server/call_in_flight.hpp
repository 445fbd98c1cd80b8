#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "valmora/json/json_value.hpp"
#include "valmora/mcp_server/call_progress.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"
#include "valmora/rpc_server/ports/rpc_request_handler.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::mcp_server {

// Makes a request's answer from the application's response to the request
// it was turned into (a tool's result, the branch list as a resource).
using AnswerFrom = std::function<rpc_server::domain::RpcResponse(rpc_server::domain::RpcResponse)>;

// One request read whose answer waits on a GET (a tool call, a read of the
// branch list): the GET until there is room to send it, then the
// application's response that the GET brings. With a progress token, the
// client hears how far the GET has come.
struct CallInFlight {
  json::JsonValue id;
  AnswerFrom answer;
  std::optional<rpc_server::ports::RpcResponseFetch> waiting;
  std::shared_ptr<rpc_server::adapters::PendingAnswer> started;
  std::optional<ProgressReports> progress;  // only with a progress token

  bool running() const { return started && !started->response; }
  // The GET once it is sent and until it ends; nullptr else.
  const web_client::StartedGet* get() const {
    return running() && started->get ? &*started->get : nullptr;
  }
};

}  // namespace valmora::mcp_server
