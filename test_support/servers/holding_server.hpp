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
  // Answered once the test lets it go (HoldingServer::let_go), however long
  // that takes.
  static Hold until_let_go() { return {0, kLongest, 1}; }
  // Answered at once with the head and the first of `pieces` parts of the
  // body; the n-th part after it goes once the test has let go n times in
  // all. Plain HTTP/1.1 and HTTPS with HTTP/1.1 only.
  static Hold in_pieces(std::size_t pieces) { return {0, std::chrono::milliseconds(0), 0, pieces}; }

  // Longer than any test runs.
  static constexpr std::chrono::milliseconds kLongest{std::chrono::hours(24)};

  std::size_t at_once = 0;  // 0: no such condition
  std::chrono::milliseconds at_most{0};
  std::size_t let_goes = 0;  // 0: no such condition; else answered after that many
  std::size_t pieces = 1;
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
// once, the connections it accepts and the requests whose client gave up
// before their answer went: whether a client's requests reach it together,
// on how many connections, and whether a GET that the client stopped was
// stopped on the wire. Each connection is served by a thread of its own;
// over HTTP/2 that thread holds each stream on its own.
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

  // A GET of `path` is answered 200 with `body` (JSON) as `hold` says, with
  // the header lines `headers` (each ending in CRLF; HTTP/1.1 only); any
  // other path 404 at once.
  void answer_at(std::string path, std::string body, Hold hold, std::string headers = {});

  // The most requests held at the same time so far; a request is held from
  // the end of its head until its answer goes (or its stream is reset).
  std::size_t most_held_at_once() const;
  // Waits until `count` requests have been held at once; false when
  // `patience` ran out first.
  bool wait_for_held(std::size_t count, std::chrono::milliseconds patience);
  std::size_t connections() const { return server_.connections(); }

  // Lets go the requests held until the test does so (and, counted from the
  // start, the next part of a body sent in pieces).
  void let_go();
  // Requests whose connection closed, or whose HTTP/2 stream was reset,
  // while they were held or their body was still being sent.
  std::size_t abandoned() const;
  // Waits until `count` requests were abandoned; false when `patience` ran
  // out first.
  bool wait_for_abandoned(std::size_t count, std::chrono::milliseconds patience);

 private:
  struct Route {
    int status = 404;
    std::string body;
    Hold hold;
    std::string headers;  // HTTP/1.1 header lines
  };
  using Clock = std::chrono::steady_clock;

  // The route of `path`, its request counted as held from now.
  Route begin_hold(std::string_view path);
  void end_hold();
  // Whether a request held since `since` is to be answered now; with the
  // lock held.
  bool released(const Hold& hold, Clock::time_point since) const;
  bool released_now(const Hold& hold, Clock::time_point since) const;
  // Waits until a request held since `since` is to be answered; false when
  // the peer closed the connection first.
  bool wait_for_release(LoopbackConnection& connection, const Hold& hold, Clock::time_point since);
  // Waits until the test has let go `count` times; false when the peer
  // closed the connection first.
  bool wait_for_let_goes(LoopbackConnection& connection, std::size_t count);
  void note_abandoned(std::size_t requests);
  // Sends the answer of `route`, its body in the parts its hold asks for;
  // false when the connection must end.
  bool send_http1_answer(LoopbackConnection& connection, const Route& route);

  void serve_http1(LoopbackConnection& connection);
  void serve_http2(LoopbackConnection& socket);

  HoldingProtocol protocol_;
  std::unique_ptr<ServerTls> tls_;  // null for plain HTTP
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Route, std::less<>> routes_;
  std::size_t held_ = 0;
  std::size_t most_held_ = 0;
  std::size_t let_goes_ = 0;
  std::size_t abandoned_ = 0;
  bool closing_ = false;   // answer everything: the server is going
  LoopbackServer server_;  // last: it stops before the state it serves from goes
};

}  // namespace valmora::test_support
