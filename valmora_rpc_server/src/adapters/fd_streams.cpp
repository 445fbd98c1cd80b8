/*
 * Reads, writes and polls file descriptors through system calls, turning failures into
 * ProcessError values.
 */
#include "valmora/rpc_server/adapters/fd_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace valmora::rpc_server::adapters {

// A count of 0 is a success and, for a non-empty buffer, means end of input. A call interrupted by
// a signal is repeated.
Result<std::size_t, ProcessError> FdSource::read(std::span<char> buffer) const {
  while (true) {
    const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return fail(system_error(errno));
  }
}

bool FdSource::readable_now() const noexcept {
  pollfd entry{fd_, POLLIN, 0};
  // A hang-up or an error counts: read() then returns at once as well.
  return ::poll(&entry, 1, 0) > 0;
}

// May write fewer bytes than given; the caller must send the rest.
Result<std::size_t, ProcessError> FdSink::write(std::span<const char> bytes) const {
  while (true) {
    const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return fail(system_error(errno));
  }
}

Result<void, ProcessError> FdSink::flush() { return {}; }

// Best effort: fcntl takes an int, so larger sizes are skipped, and a refusal is ignored.
void enlarge_pipe_buffer(int fd, std::size_t bytes) noexcept {
  if (bytes > INT_MAX) return;
  (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
}

}  // namespace valmora::rpc_server::adapters
