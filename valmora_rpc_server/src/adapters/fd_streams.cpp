#include "valmora/rpc_server/adapters/fd_streams.hpp"

#include <unistd.h>

#include <cerrno>

namespace valmora::rpc_server::adapters {

Result<std::size_t, ProcessError> FdSource::read(std::span<char> buffer) {
  while (true) {
    const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return fail(system_error(errno));
  }
}

Result<std::size_t, ProcessError> FdSink::write(std::span<const char> bytes) {
  while (true) {
    const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return fail(system_error(errno));
  }
}

Result<void, ProcessError> FdSink::flush() { return {}; }

}  // namespace valmora::rpc_server::adapters
