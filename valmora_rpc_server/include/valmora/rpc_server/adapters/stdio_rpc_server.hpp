#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "valmora/base/heap_tuning.hpp"
#include "valmora/base/result.hpp"
#include "valmora/base/utf8.hpp"
#include "valmora/rpc_server/adapters/byte_streams.hpp"
#include "valmora/rpc_server/adapters/fd_streams.hpp"
#include "valmora/rpc_server/adapters/line_reader.hpp"
#include "valmora/rpc_server/adapters/line_text.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"
#include "valmora/rpc_server/ports/rpc_request_handler.hpp"
#include "valmora/rpc_server/process_error.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::rpc_server::adapters {

inline constexpr std::string_view kInvalidUtf8Message = "stream did not contain valid UTF-8";
inline constexpr std::string_view kWriteZeroMessage = "failed to write whole buffer";

// Writes all of `bytes`; a write that takes nothing is an error.
template <ByteSink Sink>
Result<void, ProcessError> write_all(Sink& sink, std::span<const char> bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    VALMORA_TRY_ASSIGN(written, sink.write(bytes));
    if (written == 0) return fail(ProcessError{std::string(kWriteZeroMessage), std::nullopt});
    bytes = bytes.subspan(std::min(written, bytes.size()));
  }
  return {};
}

// Streamed answers leave in writes of about this size, and the output pipe
// is asked to hold several of them (kOutputPipeSize): each write that finds
// the reader asleep costs a wake-up, which weighs more than copying the bytes.
inline constexpr std::size_t kAnswerPieceSize = std::size_t{256} << 10;

// Takes the pieces of a streamed result to the sink. After a failed write
// the rest is dropped: the failure ends the loop once the result is made.
template <ByteSink Sink>
struct StreamToSink {
  Sink* sink;
  Result<void, ProcessError> status{};
  std::size_t written = 0;

  static void spill(void* context, std::string_view text) {
    auto& self = *static_cast<StreamToSink*>(context);
    if (self.status) self.status = write_all(*self.sink, std::span<const char>(text));
    self.written += text.size();
  }
};

// Writes one answer and its line feed; gives the size of its result (0 for
// a value or an error).
template <ByteSink Sink>
Result<std::size_t, ProcessError> write_response(Sink& output,
                                                 const domain::RpcResponse& response) {
  const domain::RpcResult* result = response.result ? &*response.result : nullptr;
  const auto* streamed = result != nullptr ? std::get_if<domain::StreamedJson>(result) : nullptr;
  if (streamed == nullptr) {
    // The line feed goes into the same buffer, so the answer is one write.
    std::string line = domain::encode_rpc_response(response);
    line.push_back('\n');
    VALMORA_TRY(write_all(output, std::span<const char>(line)));
    const auto* encoded = result != nullptr ? std::get_if<domain::EncodedJson>(result) : nullptr;
    return encoded != nullptr ? encoded->text.size() : 0;
  }
  // The envelope travels in the first and the last piece, so that a small
  // streamed answer is still one write.
  domain::RpcResponseFrame frame = domain::frame_rpc_response(response);
  frame.after.push_back('\n');
  const std::size_t envelope_size = frame.before.size() + frame.after.size();
  StreamToSink<Sink> stream{&output};
  std::string pieces = std::move(frame.before);
  // Room for a whole piece and the appender's last flush, so that a piece
  // grows without being moved.
  pieces.reserve(2 * kAnswerPieceSize);
  {
    json::JsonTextAppender appender(pieces, &StreamToSink<Sink>::spill, &stream, kAnswerPieceSize);
    streamed->write(appender);
    appender.flush();
  }
  pieces += frame.after;
  StreamToSink<Sink>::spill(&stream, pieces);
  VALMORA_TRY(std::move(stream.status));
  return stream.written - envelope_size;
}

// One request read and not yet answered: its response once it is had, and
// until then the GET that brings it (its client, whose drive moves it).
struct PendingAnswer {
  std::optional<domain::RpcResponse> response;
  std::optional<web_client::StartedGet> get;
};

// Starts the GET of a response, if it needs one. The callback holds the
// answer weakly: an answer dropped by a loop that ended stays dropped.
inline std::shared_ptr<PendingAnswer> start_fetch_answer(ports::RpcResponseFetch fetch) {
  auto answer = std::make_shared<PendingAnswer>();
  answer->get = std::move(fetch).start(
      [weak = std::weak_ptr<PendingAnswer>(answer)](domain::RpcResponse response) {
        if (const auto held = weak.lock()) held->response = std::move(response);
      });
  return answer;
}

// Starts one decoded request.
template <ports::RpcRequestHandler Handler>
std::shared_ptr<PendingAnswer> start_request_answer(const Handler& handler,
                                                    domain::RpcRequest request) {
  return start_fetch_answer(ports::start_request(handler, std::move(request)));
}

// Decodes one line and starts its request; a line that is no request is
// answered with the parse error at once.
template <ports::RpcRequestHandler Handler>
std::shared_ptr<PendingAnswer> start_answer(const Handler& handler, std::string_view line) {
  auto request = domain::decode_rpc_request(line);
  if (!request) {
    auto answer = std::make_shared<PendingAnswer>();
    answer->response = domain::RpcResponse::parse_error();
    return answer;
  }
  return start_request_answer(handler, std::move(request).value());
}

// Answers each non-blank input line with one response line, in input order.
// Up to `max_in_flight` requests are read and not yet answered: their GETs
// run together, and a line is read ahead only while there is room. With
// one, a line is read only after the answer to the one before has been
// written and flushed. Ends with success once the input has ended and every
// request read is answered; after a read or UTF-8 failure, the requests read
// before it are answered first; a write failure ends it at once.
template <ports::RpcRequestHandler Handler, ByteSource Source, ByteSink Sink>
Result<void, ProcessError> run_with_io(const Handler& handler, Source input, Sink output,
                                       std::size_t max_in_flight = 1) {
  LineReader<Source> lines(std::move(input));
  std::deque<std::shared_ptr<PendingAnswer>> in_flight;
  InputEnd input_end;
  const auto has_room = [&] { return !input_end.reached && in_flight.size() < max_in_flight; };
  while (true) {
    // Input is waited for only when nothing else is.
    while (has_room() && (in_flight.empty() || lines.line_ready_without_waiting())) {
      const std::optional<std::string_view> line = next_input_line(lines, input_end);
      if (!line) break;
      if (!utf8::is_valid(*line)) {
        input_end = {.reached = true,
                     .failure = ProcessError{std::string(kInvalidUtf8Message), std::nullopt}};
        break;
      }
      // The blank test does not trim: the whole line is what gets decoded.
      if (is_blank_line(*line)) continue;
      in_flight.push_back(start_answer(handler, *line));
    }
    if (in_flight.empty()) {
      if (input_end.failure) return fail(std::move(*input_end.failure));
      return {};
    }

    PendingAnswer& head = *in_flight.front();
    if (!head.response) {
      // The network moves every request along; input wakes the wait while
      // there is room for another line.
      head.get->client.drive(has_room() ? lines.wake_fd() : -1);
      continue;
    }
    std::size_t result_size = 0;
    // The response, and the records a streamed result holds, are gone
    // before memory is given back.
    VALMORA_TRY_ASSIGN(result_size, write_response(output, *head.response));
    in_flight.pop_front();
    VALMORA_TRY(output.flush());
    release_memory_after_answer(result_size);
  }
}

// Runs the loop on the process's standard input and standard output.
template <ports::RpcRequestHandler Handler>
Result<void, ProcessError> run_stdio(Handler handler, std::size_t max_in_flight = 1) {
  return run_with_io(handler, FdSource(0), FdSink(1), max_in_flight);
}

}  // namespace valmora::rpc_server::adapters
