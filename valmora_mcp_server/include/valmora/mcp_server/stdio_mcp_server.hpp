#pragma once

#include <algorithm>
#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "valmora/base/heap_tuning.hpp"
#include "valmora/base/result.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/mcp_server/mcp_messages.hpp"
#include "valmora/mcp_server/tool_catalogue.hpp"
#include "valmora/mcp_server/tool_result.hpp"
#include "valmora/rpc_server/adapters/byte_streams.hpp"
#include "valmora/rpc_server/adapters/fd_streams.hpp"
#include "valmora/rpc_server/adapters/line_reader.hpp"
#include "valmora/rpc_server/adapters/line_text.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"
#include "valmora/rpc_server/ports/rpc_request_handler.hpp"
#include "valmora/rpc_server/process_error.hpp"

namespace valmora::mcp_server {

// How many lines one round of the loop reads at most before it starts,
// drives and answers tool calls.
inline constexpr std::size_t kLinesPerRound = 64;

// One tool call read and not yet answered: its request until there is room
// to start it, then the answer that its GET brings.
struct ToolCallInFlight {
  const Tool* tool = nullptr;
  Era era = Era::Legacy;
  json::JsonValue id;
  std::optional<rpc_server::domain::RpcRequest> waiting;
  std::shared_ptr<rpc_server::adapters::PendingAnswer> started;

  bool running() const { return started && !started->response; }
};

// Writes one answer line and flushes it.
template <rpc_server::adapters::ByteSink Sink>
Result<void, rpc_server::ProcessError> write_answer(Sink& output,
                                                    const rpc_server::domain::RpcResponse& answer) {
  std::size_t result_size = 0;
  VALMORA_TRY_ASSIGN(result_size, rpc_server::adapters::write_response(output, answer));
  VALMORA_TRY(output.flush());
  release_memory_after_answer(result_size);
  return {};
}

// Answers MCP messages, one per input line, with one line each; a
// notification gets none. Input is always read ahead, so that ping and
// cancellations are seen while tool calls run; up to `max_running_calls`
// tool calls run at once, and the rest wait in input order. Answers go out
// as they are had: every other message's at once, a tool call's when its
// GET ends, so they may come in another order than their requests. A
// cancelled call gets no answer. Ends with success once the input has ended
// and every call that was not cancelled is answered; after a read failure,
// those calls are answered first; a write failure ends it at once.
template <rpc_server::ports::RpcRequestHandler Handler, rpc_server::adapters::ByteSource Source,
          rpc_server::adapters::ByteSink Sink>
Result<void, rpc_server::ProcessError> run_mcp_with_io(const Handler& handler, Source input,
                                                       Sink output,
                                                       std::size_t max_running_calls = 1) {
  rpc_server::adapters::LineReader<Source> lines(std::move(input));
  std::list<ToolCallInFlight> calls;
  rpc_server::adapters::InputEnd input_end;
  McpSession session;
  const auto running_calls = [&] {
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.running(); }));
  };
  // A cancelled call is forgotten: its answer, held weakly by its GET, is
  // dropped when the GET ends, and its place goes to the next call.
  const auto cancel = [&](const json::JsonValue& id) {
    calls.remove_if([&](const ToolCallInFlight& call) { return call.id == id; });
  };

  while (true) {
    // Input is waited for only when no call is there to start, run or
    // answer; a round reads a bounded number of lines, so that calls start
    // while a client keeps writing.
    for (std::size_t read = 0; read < kLinesPerRound && !input_end.reached &&
                               (calls.empty() || lines.line_ready_without_waiting());
         ++read) {
      const std::optional<std::string_view> line =
          rpc_server::adapters::next_input_line(lines, input_end);
      if (!line) break;
      // The blank test does not trim: the whole line is what gets read.
      if (rpc_server::adapters::is_blank_line(*line)) continue;
      McpStep step = read_mcp_line(*line, session);
      if (auto* answer = std::get_if<rpc_server::domain::RpcResponse>(&step)) {
        VALMORA_TRY(write_answer(output, *answer));
      } else if (auto* call = std::get_if<ToolCallRequest>(&step)) {
        json::JsonValue id = call->request.id;
        calls.push_back(
            ToolCallInFlight{call->tool, call->era, std::move(id), std::move(call->request), {}});
      } else if (const auto* cancellation = std::get_if<CancelRequest>(&step)) {
        cancel(cancellation->request_id);
      }
    }

    std::size_t running = running_calls();
    for (ToolCallInFlight& call : calls) {
      if (running >= max_running_calls) break;
      if (!call.waiting) continue;
      call.started = rpc_server::adapters::start_request_answer(handler, std::move(*call.waiting));
      call.waiting.reset();
      if (call.running()) ++running;
    }

    for (auto call = calls.begin(); call != calls.end();) {
      if (!call->started || !call->started->response) {
        ++call;
        continue;
      }
      VALMORA_TRY(write_answer(
          output,
          for_era(tool_call_answer(*call->tool, std::move(*call->started->response)), call->era)));
      call = calls.erase(call);
    }

    if (input_end.reached && calls.empty()) {
      if (input_end.failure) return fail(std::move(*input_end.failure));
      return {};
    }
    const auto driven =
        std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.running(); });
    if (driven == calls.end() || !driven->started->client) continue;
    // The network moves every call along; input wakes the wait.
    driven->started->client->drive(input_end.reached ? -1 : lines.wake_fd());
  }
}

// Runs the loop on the process's standard input and standard output.
template <rpc_server::ports::RpcRequestHandler Handler>
Result<void, rpc_server::ProcessError> run_mcp_stdio(Handler handler,
                                                     std::size_t max_running_calls = 1) {
  return run_mcp_with_io(handler, rpc_server::adapters::FdSource(0),
                         rpc_server::adapters::FdSink(1), max_running_calls);
}

}  // namespace valmora::mcp_server
