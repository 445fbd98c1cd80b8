#include "valmora/rpc_server/adapters/closed_standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace valmora::rpc_server::adapters {

namespace {

struct HeldStream {
  int fd;
  int open_flags;  // the direction the stream is not used in
};

// In order: open() takes the lowest free number, so each takes its own.
constexpr std::array<HeldStream, 3> kStandardStreams = {{
    {STDIN_FILENO, O_WRONLY},
    {STDOUT_FILENO, O_RDONLY},
    {STDERR_FILENO, O_RDONLY},
}};

bool is_closed(int fd) noexcept { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

void hold_closed_standard_streams() noexcept {
  for (const HeldStream& stream : kStandardStreams) {
    if (!is_closed(stream.fd)) continue;
    // A standard stream is inherited like any other, so no O_CLOEXEC.
    const int held = ::open("/dev/null", stream.open_flags);
    if (held >= 0 && held != stream.fd) (void)::close(held);
  }
}

}  // namespace valmora::rpc_server::adapters
