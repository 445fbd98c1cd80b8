#pragma once

#include <algorithm>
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
// is asked to hold several of them: each write that finds the reader asleep
// costs a wake-up, which weighs more than copying the bytes.
inline constexpr std::size_t kAnswerPieceSize = std::size_t{256} << 10;
inline constexpr std::size_t kOutputPipeSize = std::size_t{1} << 20;

// Takes the pieces of a streamed result to the sink. After a failed write
// the rest is dropped: the failure ends the loop once the result is made.
template <ByteSink Sink>
struct StreamToSink {
  Sink* sink;
  Result<void, ProcessError> status{};
  std::size_t written = 0;

  static void spill(void* context, std::string& text) {
    auto& self = *static_cast<StreamToSink*>(context);
    if (self.status) self.status = write_all(*self.sink, std::span<const char>(text));
    self.written += text.size();
    text.clear();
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
  }  // the appender hands over its tail as it goes
  pieces += frame.after;
  StreamToSink<Sink>::spill(&stream, pieces);
  VALMORA_TRY(std::move(stream.status));
  return stream.written - envelope_size;
}

// Answers each non-blank input line with one response line, strictly in
// order: a line is read only after the answer to the one before has been
// written and flushed. Ends with success at the end of the input, or with the
// first read, UTF-8 or write failure.
template <ports::RpcRequestHandler Handler, ByteSource Source, ByteSink Sink>
Result<void, ProcessError> run_with_io(const Handler& handler, Source input, Sink output) {
  LineReader<Source> lines(std::move(input));
  while (true) {
    std::optional<std::string_view> next;
    VALMORA_TRY_ASSIGN(next, lines.next_line());
    if (!next) return {};
    const std::string_view line = *next;
    if (!utf8::is_valid(line)) {
      return fail(ProcessError{std::string(kInvalidUtf8Message), std::nullopt});
    }
    if (is_blank_line(line)) continue;
    // The blank test does not trim: the whole line is what gets decoded.
    auto request = domain::decode_rpc_request(line);
    std::size_t result_size = 0;
    {
      // The response, and the records a streamed result holds, are gone
      // before memory is given back.
      const domain::RpcResponse response = request
                                               ? handler.handle_request(std::move(request).value())
                                               : domain::RpcResponse::parse_error();
      VALMORA_TRY_ASSIGN(result_size, write_response(output, response));
    }
    VALMORA_TRY(output.flush());
    release_memory_after_answer(result_size);
  }
}

// Runs the loop on the process's standard input and standard output.
template <ports::RpcRequestHandler Handler>
Result<void, ProcessError> run_stdio(Handler handler) {
  enlarge_pipe_buffer(1, kOutputPipeSize);
  return run_with_io(handler, FdSource(0), FdSink(1));
}

}  // namespace valmora::rpc_server::adapters
