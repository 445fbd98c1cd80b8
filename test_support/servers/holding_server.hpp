#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "servers/loopback_server.hpp"
#include "servers/loopback_tls.hpp"

namespace valmora::test_support {

// How long the holding server keeps the answer to a request.
struct Hold {
  // Answered as soon as it has come.
  static Hold none() { return {}; }
  // Answered after `time`.
  static Hold for_time(std::chrono::milliseconds time) { return {0, time}; }
  // Answered once `count` requests have been held at the same time, or after
  // `at_most` when that never happens, so that a client that sends fewer
  // together fails on the count instead of hanging.
  static Hold until_held_at_once(std::size_t count, std::chrono::milliseconds at_most) {
    return {count, at_most};
  }

  std::size_t at_once = 0;  // 0: no such condition
  std::chrono::milliseconds at_most{0};
};

// What the holding server speaks.
enum class HoldingProtocol {
  Http1,              // plain HTTP/1.1
  Https1ByAlpn,       // TLS whose ALPN chooses "http/1.1": it offers no h2
  Https1WithoutAlpn,  // TLS that answers no ALPN, so the client speaks HTTP/1.1
  Https2,             // TLS whose ALPN chooses "h2"
};

// A server on 127.0.0.1 (a free port) in the test process that holds each
// answer as the request's path says, and counts the requests it holds at
// once and the connections it accepts: whether a client's requests reach it
// together, and on how many connections. Each connection is served by a
// thread of its own; over HTTP/2 that thread holds each stream on its own.
class HoldingServer {
 public:
  explicit HoldingServer(HoldingProtocol protocol);
  ~HoldingServer();
  HoldingServer(const HoldingServer&) = delete;
  HoldingServer& operator=(const HoldingServer&) = delete;

  bool ok() const;
  // "http://127.0.0.1:PORT/" (or https): a base URI whose path is "/".
  std::string base_uri() const;
  // "http://127.0.0.1:PORT" (or https) followed by `path`.
  std::string url(std::string_view path) const;

  // A GET of `path` is answered 200 with `body` (JSON) as `hold` says; any
  // other path 404 at once.
  void answer_at(std::string path, std::string body, Hold hold);

  // The most requests held at the same time so far; a request is held from
  // the end of its head until its answer goes (or its stream is reset).
  std::size_t most_held_at_once() const;
  std::size_t connections() const { return server_.connections(); }

 private:
  struct Route {
    int status = 404;
    std::string body;
    Hold hold;
  };
  using Clock = std::chrono::steady_clock;

  // The route of `path`, its request counted as held from now.
  Route begin_hold(std::string_view path);
  void end_hold();
  // Whether a request held since `since` is to be answered now; with the
  // lock held.
  bool released(const Hold& hold, Clock::time_point since) const;
  bool released_now(const Hold& hold, Clock::time_point since) const;
  // Waits until a request held since `since` is to be answered.
  void wait_for_release(const Hold& hold, Clock::time_point since);

  void serve_http1(LoopbackConnection& connection);
  void serve_http2(LoopbackConnection& socket);

  HoldingProtocol protocol_;
  std::unique_ptr<ServerTls> tls_;  // null for plain HTTP
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Route, std::less<>> routes_;
  std::size_t held_ = 0;
  std::size_t most_held_ = 0;
  bool closing_ = false;   // answer everything: the server is going
  LoopbackServer server_;  // last: it stops before the state it serves from goes
};

}  // namespace valmora::test_support
