#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace valmora::test_support {

// A port on 127.0.0.1 that refuses every connection: bound (so no one else
// takes it while the test runs) but never listening.
class RefusedPort {
 public:
  RefusedPort();
  ~RefusedPort();
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;

  bool ok() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT/".
  std::string base_uri() const;

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace valmora::test_support
