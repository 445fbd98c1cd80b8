#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace valmora::test_support {

// A plain TCP server on 127.0.0.1 that answers each request head with the
// same raw bytes and then closes the connection: for status lines and heads
// that an ordinary HTTP server library will not send.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string response);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  bool ok() const { return listener_ >= 0; }
  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path) const;
  // The head of the last request, as received.
  std::string last_request_head() const;

 private:
  void serve();

  std::string response_;
  mutable std::mutex mutex_;
  std::string last_head_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace valmora::test_support
