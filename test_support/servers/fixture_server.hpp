#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valmora::test_support {

struct RecordedRequest {
  std::string target;                                        // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // as received, names as sent
  std::string remote_addr;
  int remote_port = 0;
};

// An HTTP or HTTPS server on 127.0.0.1 in the test process, with routes that
// answer as a test needs:
//   /text                 200 "hello, world"
//   /status/N             status N, body "status N"
//   /size/N               200 with N bytes of "x"
//   /chunked/N            200 with N bytes of "x", chunked (no Content-Length)
//   /echo                 200, the request target as body
//   /redirect/N?to=LOC    status N with Location LOC
//   /chain/N              302 to /chain/N-1 down to /chain/0, which is 200
//   /loop                 302 to itself
//   /slow-head?ms=M       waits M ms (or until released) before answering
//   /slow-redirect?ms=M&to=LOC  waits M ms, then 302 to LOC
//   /stall-body           announces 1000 bytes, sends 10, then stalls until released
// It records every request and tells how many connections it accepted.
class FixtureServer {
 public:
  // HTTPS when a certificate and key are given.
  explicit FixtureServer(const std::string& cert_file = {}, const std::string& key_file = {});
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  bool ok() const;
  std::uint16_t port() const;
  // "http://127.0.0.1:PORT" (or https) followed by `path`.
  std::string url(std::string_view path) const;

  std::vector<RecordedRequest> requests() const;
  // Distinct client connections that sent at least one request.
  std::size_t connections() const;
  // Lets stalled answers go on (and end).
  void release();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace valmora::test_support
