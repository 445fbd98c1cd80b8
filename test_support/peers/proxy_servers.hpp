#pragma once

#include <cstdint>
#include <string>

#include "environment/temp_dir.hpp"
#include "processes/child_process.hpp"

namespace valmora::test_support {

// The address from which the proxies below open their outgoing connections,
// so that a server can tell a proxied request from a direct one.
inline constexpr const char* kProxiedFrom = "127.0.0.2";

// tinyproxy on 127.0.0.1, an HTTP proxy that also tunnels with CONNECT.
class Tinyproxy {
 public:
  // On `port`, or on a free port when it is 0.
  explicit Tinyproxy(std::uint16_t port = 0);
  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  TempDir dir_;
  std::uint16_t port_ = 0;
  ChildProcess process_;
  bool ok_ = false;
};

// microsocks on 127.0.0.1, a SOCKS5 proxy; with a user name and password it
// asks for them.
class Microsocks {
 public:
  explicit Microsocks(const std::string& user = {}, const std::string& password = {});
  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_ = 0;
  ChildProcess process_;
  bool ok_ = false;
};

}  // namespace valmora::test_support
