#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include "servers/loopback_server.hpp"

namespace valmora::test_support {

// A plain TCP server on 127.0.0.1 that answers each request head with the
// same raw bytes and then closes the connection: for status lines and heads
// that an ordinary HTTP server library will not send.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string response);

  bool ok() const { return server_.ok(); }
  std::uint16_t port() const { return server_.port(); }
  std::string url(std::string_view path) const;
  // The head of the last request, as received.
  std::string last_request_head() const;

 private:
  void serve(LoopbackConnection& connection);

  std::string response_;
  mutable std::mutex mutex_;
  std::string last_head_;
  LoopbackServer server_;  // last: it stops before the state it serves from goes
};

}  // namespace valmora::test_support
