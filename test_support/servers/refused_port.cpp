/*
 * Keeps one bound socket open from construction to destruction to hold the port; a failed bind
 * sets port 0, which ok() reports.
 */
#include "servers/refused_port.hpp"

#include <unistd.h>

#include "servers/loopback_server.hpp"

namespace valmora::test_support {

RefusedPort::RefusedPort() {
  socket_ = bind_on_loopback(port_);
  if (socket_ < 0) port_ = 0;
}

RefusedPort::~RefusedPort() {
  if (socket_ >= 0) ::close(socket_);
}

std::string RefusedPort::base_uri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

}  // namespace valmora::test_support
