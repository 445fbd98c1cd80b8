#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "valmora/base/result.hpp"
#include "valmora/rpc_server/process_error.hpp"

namespace valmora::rpc_server::adapters {

// Where the request loop reads its bytes: read() fills a prefix of the buffer
// and returns its length, 0 at the end of the input.
template <class Source>
concept ByteSource = requires(Source& source, std::span<char> buffer) {
  { source.read(buffer) } -> std::same_as<Result<std::size_t, ProcessError>>;
};

// A source whose reads may wait, with a descriptor to wait on: fd() is
// readable, and readable_now() true, when read() would return at once. A
// source that is not one never waits.
template <class Source>
concept WaitableSource = ByteSource<Source> && requires(const Source& source) {
  { source.fd() } -> std::same_as<int>;
  { source.readable_now() } -> std::same_as<bool>;
};

// Where the request loop writes its answers: write() takes a prefix of the
// bytes and returns its length (0 when it took nothing); flush() pushes out
// whatever the sink holds back.
template <class Sink>
concept ByteSink = requires(Sink& sink, std::span<const char> bytes) {
  { sink.write(bytes) } -> std::same_as<Result<std::size_t, ProcessError>>;
  { sink.flush() } -> std::same_as<Result<void, ProcessError>>;
};

}  // namespace valmora::rpc_server::adapters
