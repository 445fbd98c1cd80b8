#include "servers/fault_server.hpp"

#include <optional>
#include <utility>

namespace valmora::test_support {

FaultServer::FaultServer() : FaultServer(good_version_reply()) {}

FaultServer::FaultServer(Reply standing_reply)
    : standing_reply_(std::move(standing_reply)),
      server_([this](LoopbackConnection& connection) { serve(connection); }) {}

std::string FaultServer::base_uri() const { return url("/"); }

std::string FaultServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(server_.port()) + std::string(path);
}

std::string FaultServer::last_request_head() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return last_head_;
}

void FaultServer::queue(Reply reply) {
  const std::lock_guard<std::mutex> lock(mutex_);
  replies_.push_back(std::move(reply));
}

Reply FaultServer::next_reply() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (replies_.empty()) return standing_reply_;
  Reply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void FaultServer::serve(LoopbackConnection& connection) {
  while (!connection.is_reset()) {
    std::optional<std::string> head = connection.read_request_head();
    if (!head) break;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      last_head_ = std::move(*head);
    }
    ++requests_;
    if (!next_reply()(connection)) break;
  }
}

Reply send_bytes(std::string bytes, bool keep_open) {
  return [bytes = std::move(bytes), keep_open](FaultConnection& connection) {
    return connection.send(bytes) && keep_open;
  };
}

Reply send_bytes_then_end(std::string bytes) {
  return [bytes = std::move(bytes)](FaultConnection& connection) {
    (void)connection.send(bytes);
    connection.end_sending();
    return false;
  };
}

Reply good_version_reply() { return send_bytes(http_response("HTTP/1.1 200 OK", kVersionBody)); }

}  // namespace valmora::test_support
