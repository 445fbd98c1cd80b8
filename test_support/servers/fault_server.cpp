#include "servers/fault_server.hpp"

#include <utility>

namespace valmora::test_support {

FaultServer::FaultServer()
    : server_([this](LoopbackConnection& connection) { serve(connection); }) {}

std::string FaultServer::base_uri() const {
  return "http://127.0.0.1:" + std::to_string(server_.port()) + "/";
}

void FaultServer::queue(Reply reply) {
  const std::lock_guard<std::mutex> lock(mutex_);
  replies_.push_back(std::move(reply));
}

Reply FaultServer::next_reply() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (replies_.empty()) return good_version_reply();
  Reply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void FaultServer::serve(LoopbackConnection& connection) {
  while (!connection.is_reset() && connection.read_request_head()) {
    ++requests_;
    if (!next_reply()(connection)) break;
  }
}

Reply send_bytes(std::string bytes, bool keep_open) {
  return [bytes = std::move(bytes), keep_open](FaultConnection& connection) {
    return connection.send(bytes) && keep_open;
  };
}

Reply good_version_reply() { return send_bytes(http_response("HTTP/1.1 200 OK", kVersionBody)); }

}  // namespace valmora::test_support
