#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "servers/loopback_server.hpp"
#include "servers/loopback_tls.hpp"

namespace valmora::test_support {

// How an HTTP/2 connection of the scripted server treats the request that
// comes after the ones it answers.
enum class Http2Ending {
  // GOAWAY whose last stream id is the last answered stream, then the
  // connection closes: the request was never processed, as when it crossed
  // the GOAWAY of a server closing an idle connection.
  GoawayBelowStream,
  // GOAWAY that names the request's own stream as processed, then the
  // connection closes without an answer: the request may have had effects.
  GoawayAtStream,
  // RST_STREAM with REFUSED_STREAM; the connection stays open.
  RefusedStream,
};

// A TLS server on 127.0.0.1 that speaks only HTTP/2 ("h2" by ALPN). On each
// connection it answers the first `answered` requests with 200 and `body`,
// then ends the next one as `ending` says. Every connection is served by a
// thread of its own, so a client may open the next while one lingers.
class Http2ScriptServer {
 public:
  Http2ScriptServer(int answered, Http2Ending ending, std::string body);

  bool ok() const { return server_.ok() && tls_.ok(); }
  std::string url(std::string_view path) const;
  int connections() const { return static_cast<int>(server_.connections()); }
  int answered_requests() const { return answered_requests_; }
  int ended_requests() const { return ended_requests_; }

 private:
  void serve(LoopbackConnection& socket);

  int answered_;
  Http2Ending ending_;
  std::string body_;
  ServerTls tls_;
  std::atomic<int> answered_requests_{0};
  std::atomic<int> ended_requests_{0};
  LoopbackServer server_;  // last: it stops before the state it serves from goes
};

}  // namespace valmora::test_support
