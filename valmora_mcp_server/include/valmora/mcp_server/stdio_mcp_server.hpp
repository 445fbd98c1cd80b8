#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "valmora/base/heap_tuning.hpp"
#include "valmora/base/result.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/mcp_server/call_in_flight.hpp"
#include "valmora/mcp_server/call_progress.hpp"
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
#include "valmora/web_client/fetch.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::mcp_server {

// How many lines one round of the loop reads at most before it starts,
// drives and answers calls.
inline constexpr std::size_t kLinesPerRound = 64;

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

// Writes one line of a notification and flushes it.
template <rpc_server::adapters::ByteSink Sink>
Result<void, rpc_server::ProcessError> write_notification(Sink& output, std::string line) {
  line.push_back('\n');
  VALMORA_TRY(rpc_server::adapters::write_all(output, std::span<const char>(line)));
  return output.flush();
}

// Turns `request` into the application's response to come: answered at once
// when it needs no GET (its arguments refused, say), else kept in `calls`
// until there is room for its GET.
template <rpc_server::ports::RpcRequestHandler Handler, rpc_server::adapters::ByteSink Sink>
Result<void, rpc_server::ProcessError> take_call(const Handler& handler,
                                                 rpc_server::domain::RpcRequest request,
                                                 AnswerFrom answer,
                                                 std::optional<json::JsonValue> progress_token,
                                                 std::list<CallInFlight>& calls, Sink& output) {
  json::JsonValue id = request.id;
  rpc_server::ports::RpcResponseFetch fetch =
      rpc_server::ports::start_request(handler, std::move(request));
  if (!fetch.needs_get()) return write_answer(output, answer(std::move(fetch).wait()));
  CallInFlight& call = calls.emplace_back();
  call.id = std::move(id);
  call.answer = std::move(answer);
  call.waiting = std::move(fetch);
  if (progress_token) {
    call.progress.emplace();
    call.progress->token = std::move(*progress_token);
  }
  return {};
}

// Answers MCP messages, one per input line, with one line each; a
// notification gets none. Input is always read ahead, so that ping and
// cancellations are seen while calls run. A call whose answer needs a GET
// (a tool call, a read of the branch list) waits for room: up to
// `max_running_calls` GETs run at once, the rest wait in input order. Every
// other answer, an argument error's too, goes out at once, so answers may
// come in another order than their requests. A call whose request named a
// progress token gets notifications/progress while its GET runs, at least
// every `progress_heartbeat` (shorter only in tests). A cancelled call's GET
// is stopped where it is, and the call gets nothing more. At the end of the
// input the loop ends at once: the answers already had go out, the calls
// still waiting on the network are abandoned, and it ends with success, or
// after a read failure with that failure; a write failure ends it at once.
template <rpc_server::ports::RpcRequestHandler Handler, rpc_server::adapters::ByteSource Source,
          rpc_server::adapters::ByteSink Sink>
Result<void, rpc_server::ProcessError> run_mcp_with_io(
    const Handler& handler, Source input, Sink output, std::size_t max_running_calls = 1,
    std::uint64_t max_result_chars = kDefaultMaxResultChars,
    std::chrono::milliseconds progress_heartbeat = kProgressHeartbeat) {
  rpc_server::adapters::LineReader<Source> lines(std::move(input));
  std::list<CallInFlight> calls;
  rpc_server::adapters::InputEnd input_end;
  McpSession session;
  CityCache cities;
  const auto running_calls = [&] {
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.running(); }));
  };
  // A cancelled call is forgotten, and its GET stopped: the remote sees it
  // go, and its place goes to the next call.
  const auto cancel = [&](const json::JsonValue& id) {
    calls.remove_if([&](const CallInFlight& call) {
      if (!(call.id == id)) return false;
      if (const web_client::StartedGet* get = call.get()) get->client.cancel_get(get->id);
      return true;
    });
  };
  const auto write_answers_had = [&]() -> Result<void, rpc_server::ProcessError> {
    for (auto call = calls.begin(); call != calls.end();) {
      if (!call->started || !call->started->response) {
        ++call;
        continue;
      }
      VALMORA_TRY(write_answer(output, call->answer(std::move(*call->started->response))));
      call = calls.erase(call);
    }
    return {};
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
        const Tool* tool = call->tool;
        const Era era = call->era;
        VALMORA_TRY(take_call(
            handler, std::move(call->request),
            [tool, era, max_result_chars](rpc_server::domain::RpcResponse response) {
              return for_era(tool_call_answer(*tool, std::move(response), max_result_chars), era);
            },
            std::move(call->progress_token), calls, output));
      } else if (auto* branches = std::get_if<BranchListRequest>(&step)) {
        // Completions come one keystroke after another: the last list serves.
        if (branches->use == BranchListUse::CityCompletion &&
            cities.fresh(std::chrono::steady_clock::now())) {
          VALMORA_TRY(
              write_answer(output, for_era(city_completion(std::move(branches->request.id),
                                                           cities.cities, branches->city_prefix),
                                           branches->era)));
          continue;
        }
        VALMORA_TRY(take_call(
            handler, std::move(branches->request),
            [&cities, use = branches->use, prefix = std::move(branches->city_prefix),
             era = branches->era](rpc_server::domain::RpcResponse response) {
              return branch_list_answer(use, prefix, era, std::move(response), cities);
            },
            std::nullopt, calls, output));
      } else if (const auto* cancellation = std::get_if<CancelRequest>(&step)) {
        cancel(cancellation->request_id);
      }
    }

    // The client that closed the input waits for nothing more: every line
    // read that needed no GET is answered, and calls still in flight are
    // abandoned.
    if (input_end.reached) {
      VALMORA_TRY(write_answers_had());
      if (input_end.failure) return fail(std::move(*input_end.failure));
      return {};
    }

    std::size_t running = running_calls();
    for (CallInFlight& call : calls) {
      if (running >= max_running_calls) break;
      if (!call.waiting) continue;
      call.started = rpc_server::adapters::start_fetch_answer(std::move(*call.waiting));
      call.waiting.reset();
      if (call.running()) ++running;
    }
    VALMORA_TRY(write_answers_had());

    // Each call with a progress token hears how far its GET has come; the
    // wait for the network ends in time for the next notification due.
    const ProgressClock::time_point now = ProgressClock::now();
    std::chrono::milliseconds longest_wait = web_client::kLongestDriveWait;
    for (CallInFlight& call : calls) {
      const web_client::StartedGet* get = call.get();
      if (!call.progress || get == nullptr) continue;
      const std::optional<web_client::GetProgress> progress = get->client.get_progress(get->id);
      if (!progress) continue;
      if (std::optional<std::string> line =
              progress_notification(*call.progress, *progress, now, progress_heartbeat)) {
        VALMORA_TRY(write_notification(output, std::move(*line)));
      }
      if (const auto due = next_progress_due(*call.progress, progress_heartbeat)) {
        const auto until_due = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
        longest_wait = std::clamp(until_due, std::chrono::milliseconds(0), longest_wait);
      }
    }

    const auto driven =
        std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.get(); });
    if (driven == calls.end()) continue;
    // The network moves every call along; input wakes the wait.
    driven->get()->client.drive(lines.wake_fd(), longest_wait);
  }
}

// Runs the loop on the process's standard input and standard output.
template <rpc_server::ports::RpcRequestHandler Handler>
Result<void, rpc_server::ProcessError> run_mcp_stdio(
    Handler handler, std::size_t max_running_calls = 1,
    std::uint64_t max_result_chars = kDefaultMaxResultChars) {
  return run_mcp_with_io(handler, rpc_server::adapters::FdSource(0),
                         rpc_server::adapters::FdSink(1), max_running_calls, max_result_chars);
}

}  // namespace valmora::mcp_server
