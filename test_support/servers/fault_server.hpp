#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "servers/http1_messages.hpp"
#include "servers/loopback_server.hpp"

namespace valmora::test_support {

// One connection of the fault server, as a reply sees it.
using FaultConnection = LoopbackConnection;

// What the server does with one request: writes to the connection, may wait
// or reset it, and tells whether the connection stays open for another request.
using Reply = std::function<bool(FaultConnection&)>;

// A raw HTTP/1.1 server on 127.0.0.1 for faults and heads that need control
// of every byte. Each request head it reads takes the next queued reply; when
// none is queued, the server's standing reply, by default good_version_reply()
// (which keeps the connection open). Each connection has a thread of its own,
// so a stalled one never holds up the next.
class FaultServer {
 public:
  FaultServer();
  explicit FaultServer(Reply standing_reply);

  bool ok() const { return server_.ok(); }
  std::uint16_t port() const { return server_.port(); }
  // "http://127.0.0.1:PORT/"
  std::string base_uri() const;
  // "http://127.0.0.1:PORT" followed by `path`, which starts with "/".
  std::string url(std::string_view path) const;
  void queue(Reply reply);
  std::size_t connections() const { return server_.connections(); }
  std::size_t requests() const { return requests_.load(); }
  // The head of the last request, as received.
  std::string last_request_head() const;

 private:
  void serve(LoopbackConnection& connection);
  Reply next_reply();

  Reply standing_reply_;
  std::atomic<std::size_t> requests_{0};
  mutable std::mutex mutex_;
  std::deque<Reply> replies_;
  std::string last_head_;
  LoopbackServer server_;  // last: it stops before the state it serves from goes
};

// Sends `bytes` and keeps the connection open, or closes it.
Reply send_bytes(std::string bytes, bool keep_open = true);

// Sends `bytes`, then ends the connection in order, so that the peer reads
// them all: for status lines and heads an ordinary HTTP server will not send.
Reply send_bytes_then_end(std::string bytes);

// The version endpoint's good answer, and what the server makes of it.
inline constexpr std::string_view kVersionBody = R"({"build":"x-17","version":"2.7.1"})";
inline constexpr std::string_view kVersionResult = R"({"version":"2.7.1"})";
Reply good_version_reply();

}  // namespace valmora::test_support
