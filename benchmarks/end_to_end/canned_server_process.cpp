/*
 * Starts the canned-body server as a child and turns the ports it prints into base URLs. The child
 * prints its line only once all three sockets listen, so the URLs can be used as soon as the
 * function returns.
 */
#include "canned_server_process.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace valmora::end_to_end {

CannedServer start_canned_server(const test_support::TestPki& pki, std::size_t large_bytes,
                                 std::chrono::milliseconds delay, std::uint64_t bytes_per_second) {
  CannedServer server;
  server.process = start_child(
      {VALMORA_CANNED_BODY_SERVER, pki.server_cert, pki.server_key, std::to_string(large_bytes),
       std::to_string(delay.count()), std::to_string(bytes_per_second)},
      {});
  char line[128] = {};
  std::size_t used = 0;
  // A pipe may deliver the line in pieces, so reading goes on to the newline. The last byte of the
  // zeroed buffer is never written, which keeps the text terminated for strchr and sscanf.
  while (used < sizeof line - 1 && std::strchr(line, '\n') == nullptr) {
    const ssize_t got = read(server.process.output, line + used, sizeof line - 1 - used);
    if (got <= 0) throw std::runtime_error("the canned-body server did not start");
    used += static_cast<std::size_t>(got);
  }
  int http = 0;
  int https = 0;
  int h2 = 0;
  if (std::sscanf(line, "http %d https %d h2 %d", &http, &https, &h2) != 3) {
    throw std::runtime_error("the canned-body server said: " + std::string(line));
  }
  // The bases end in a slash, so callers append paths without a leading one.
  server.http_base = "http://127.0.0.1:" + std::to_string(http) + "/";
  server.https_base = "https://127.0.0.1:" + std::to_string(https) + "/";
  server.h2_base = "https://127.0.0.1:" + std::to_string(h2) + "/";
  return server;
}

}  // namespace valmora::end_to_end
