#pragma once

#include <cstddef>
#include <span>

#include "valmora/base/result.hpp"
#include "valmora/rpc_server/process_error.hpp"

namespace valmora::rpc_server::adapters {

// Reads from a file descriptor with read(2), retrying on EINTR. Does not own
// the descriptor.
class FdSource {
 public:
  explicit FdSource(int fd) noexcept : fd_(fd) {}
  Result<std::size_t, ProcessError> read(std::span<char> buffer) const;

  int fd() const noexcept { return fd_; }
  // Whether read() would return at once: bytes, the end, or an error wait.
  bool readable_now() const noexcept;

 private:
  int fd_;
};

// Writes to a file descriptor with write(2), retrying on EINTR. Nothing is
// held back, so flush() has nothing to do. Does not own the descriptor.
class FdSink {
 public:
  explicit FdSink(int fd) noexcept : fd_(fd) {}
  Result<std::size_t, ProcessError> write(std::span<const char> bytes) const;
  static Result<void, ProcessError> flush();

 private:
  int fd_;
};

// Asks for a pipe buffer of `bytes` on `fd` when it is a pipe, so that a
// large answer crosses in a few large writes instead of many small ones that
// each wait for the reader to wake. On anything but a pipe, or when the
// system refuses, the descriptor stays as it was.
void enlarge_pipe_buffer(int fd, std::size_t bytes) noexcept;

// What the server asks of its standard output: room for several pieces of a
// streamed answer.
inline constexpr std::size_t kOutputPipeSize = std::size_t{1} << 20;

}  // namespace valmora::rpc_server::adapters
