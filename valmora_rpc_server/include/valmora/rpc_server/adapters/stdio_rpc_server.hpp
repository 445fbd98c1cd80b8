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
    auto written = sink.write(bytes);
    if (!written) {
      return fail(std::move(written).error());
    }
    if (*written == 0) {
      return fail(ProcessError{std::string(kWriteZeroMessage), std::nullopt});
    }
    bytes = bytes.subspan(std::min(*written, bytes.size()));
  }
  return {};
}

// A pre-encoded result from this size on is written where it lies, between
// the two ends of its envelope; a smaller answer is copied into one line
// and written at once.
inline constexpr std::size_t kFramedResultSize = std::size_t{64} << 10;

// The size of a pre-encoded result, 0 for any other response.
inline std::size_t encoded_size(const domain::RpcResponse& response) {
  const auto* encoded =
      response.result ? std::get_if<domain::EncodedJson>(&*response.result) : nullptr;
  return encoded != nullptr ? encoded->text.size() : 0;
}

template <ByteSink Sink>
Result<void, ProcessError> write_response(Sink& output, const domain::RpcResponse& response) {
  const auto* encoded =
      response.result ? std::get_if<domain::EncodedJson>(&*response.result) : nullptr;
  if (encoded != nullptr && encoded->text.size() >= kFramedResultSize) {
    domain::RpcResponseFrame frame = domain::frame_rpc_response(response);
    frame.after.push_back('\n');
    for (const std::string_view piece :
         {std::string_view(frame.before), std::string_view(encoded->text),
          std::string_view(frame.after)}) {
      if (auto written = write_all(output, std::span<const char>(piece.data(), piece.size()));
          !written) {
        return written;
      }
    }
    return {};
  }
  // The line feed goes into the same buffer, so the answer is one write.
  std::string encoded_line = domain::encode_rpc_response(response);
  encoded_line.push_back('\n');
  return write_all(output, std::span<const char>(encoded_line.data(), encoded_line.size()));
}

// Answers each non-blank input line with one response line, strictly in
// order: a line is read only after the answer to the one before has been
// written and flushed. Ends with success at the end of the input, or with the
// first read, UTF-8 or write failure.
template <ports::RpcRequestHandler Handler, ByteSource Source, ByteSink Sink>
Result<void, ProcessError> run_with_io(const Handler& handler, Source input, Sink output) {
  LineReader<Source> lines(std::move(input));
  while (true) {
    auto next = lines.next_line();
    if (!next) {
      return fail(std::move(next).error());
    }
    if (!next->has_value()) {
      return {};
    }
    const std::string_view line = **next;
    if (!is_valid_utf8(line)) {
      return fail(ProcessError{std::string(kInvalidUtf8Message), std::nullopt});
    }
    if (is_blank_line(line)) {
      continue;
    }
    // The blank test does not trim: the whole line is what gets decoded.
    auto request = domain::decode_rpc_request(line);
    const domain::RpcResponse response = request
                                             ? handler.handle_request(std::move(request).value())
                                             : domain::RpcResponse::parse_error();
    if (auto written = write_response(output, response); !written) {
      return written;
    }
    if (auto flushed = output.flush(); !flushed) {
      return flushed;
    }
    release_memory_after_answer(encoded_size(response));
  }
}

// Runs the loop on the process's standard input and standard output.
template <ports::RpcRequestHandler Handler>
Result<void, ProcessError> run_stdio(Handler handler) {
  return run_with_io(handler, FdSource(0), FdSink(1));
}

}  // namespace valmora::rpc_server::adapters
