#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "servers/http1_messages.hpp"
#include "servers/loopback_server.hpp"
#include "servers/loopback_tls.hpp"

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
// Any other path is 404. Connections are kept alive, each served by a thread
// of its own. It records every request and tells how many connections sent one.
class FixtureServer {
 public:
  // HTTPS when a certificate and key are given.
  explicit FixtureServer(const std::string& cert_file = {}, const std::string& key_file = {});
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  bool ok() const;
  std::uint16_t port() const { return server_.port(); }
  // "http://127.0.0.1:PORT" (or https) followed by `path`.
  std::string url(std::string_view path) const;

  std::vector<RecordedRequest> requests() const;
  // Distinct client connections that sent at least one request.
  std::size_t connections() const;
  // Lets stalled answers go on (and end).
  void release();

 private:
  void serve(LoopbackConnection& connection);
  void record(const HttpRequest& request, const PeerAddress& peer);
  // Answers one request; false when the connection must end.
  bool answer(const HttpRequest& request, LoopbackConnection& connection);
  // Waits until `duration` passed or the server is released.
  void wait(std::chrono::milliseconds duration);

  std::unique_ptr<ServerTls> tls_;  // null for plain HTTP
  mutable std::mutex mutex_;
  std::condition_variable released_signal_;
  bool released_ = false;
  std::vector<RecordedRequest> requests_;
  std::size_t connections_with_requests_ = 0;
  LoopbackServer server_;  // last: it stops before the state it serves from goes
};

}  // namespace valmora::test_support
