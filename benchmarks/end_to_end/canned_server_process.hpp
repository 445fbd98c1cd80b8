#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "child_process.hpp"

// The canned-body server as the benchmark runs it: a child process and the
// base URLs of its three ports.
namespace valmora::end_to_end {

struct CannedServer {
  ChildProcess process;
  std::string http_base;   // HTTP/1.1
  std::string https_base;  // HTTP/1.1 over TLS
  std::string h2_base;     // HTTP/2 over TLS for a client that offers it
};

// Starts the server with dir/cert.pem and dir/key.pem, a "large" page of
// `large_bytes`, every answer held back by `delay`, and HTTP/1.1 answers
// written at `bytes_per_second` (0: as fast as the socket takes them).
CannedServer start_canned_server(const std::filesystem::path& dir, std::size_t large_bytes,
                                 std::chrono::milliseconds delay,
                                 std::uint64_t bytes_per_second = 0);

}  // namespace valmora::end_to_end
