#pragma once

#include <atomic>
#include <cstddef>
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

// A raw HTTP/1.1 server on 127.0.0.1 for faults that need control of every
// byte. Each request head it reads takes the next queued reply; when none is
// queued, it sends good_version_reply() and keeps the connection open. Each
// connection has a thread of its own, so a stalled one never holds up the
// next.
class FaultServer {
 public:
  FaultServer();

  bool ok() const { return server_.ok(); }
  // "http://127.0.0.1:PORT/"
  std::string base_uri() const;
  void queue(Reply reply);
  std::size_t connections() const { return server_.connections(); }
  std::size_t requests() const { return requests_.load(); }

 private:
  void serve(LoopbackConnection& connection);
  Reply next_reply();

  std::atomic<std::size_t> requests_{0};
  std::mutex mutex_;
  std::deque<Reply> replies_;
  LoopbackServer server_;  // last: it stops before the state it serves from goes
};

// Sends `bytes` and keeps the connection open, or closes it.
Reply send_bytes(std::string bytes, bool keep_open = true);

// The version endpoint's good answer, and what the server makes of it.
inline constexpr std::string_view kVersionBody = R"({"build":"x-17","version":"2.7.1"})";
inline constexpr std::string_view kVersionResult = R"({"version":"2.7.1"})";
Reply good_version_reply();

}  // namespace valmora::test_support
