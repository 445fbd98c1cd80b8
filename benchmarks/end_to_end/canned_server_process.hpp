#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "piped_child.hpp"
#include "pki/test_pki.hpp"

// The canned-body server as the benchmark runs it: a child process and the
// base URLs of its three ports.
namespace valmora::end_to_end {

struct CannedServer {
  PipedChild process;
  std::string http_base;   // HTTP/1.1
  std::string https_base;  // HTTP/1.1 over TLS
  std::string h2_base;     // HTTP/2 over TLS for a client that offers it
};

// Starts the server with the test CA's certificate for 127.0.0.1, a "large" page of
// `large_bytes`, every answer held back by `delay`, and HTTP/1.1 answers
// written at `bytes_per_second` (0: as fast as the socket takes them).
CannedServer start_canned_server(const test_support::TestPki& pki, std::size_t large_bytes,
                                 std::chrono::milliseconds delay,
                                 std::uint64_t bytes_per_second = 0);

}  // namespace valmora::end_to_end
