/*
 * Serves the same bytes on every connection, each on its own thread, so last_head_ is shared under
 * mutex_. The head is stored before the answer goes out, so a client that has its answer can
 * already ask for it.
 */
#include "servers/scripted_server.hpp"

#include <utility>

namespace valmora::test_support {

ScriptedServer::ScriptedServer(std::string response)
    : response_(std::move(response)),
      server_([this](LoopbackConnection& connection) { serve(connection); }) {}

std::string ScriptedServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(server_.port()) + std::string(path);
}

std::string ScriptedServer::last_request_head() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return last_head_;
}

// One request a connection: the answer, then the end of the connection.
void ScriptedServer::serve(LoopbackConnection& connection) {
  // A connection that ends before a full head stores an empty string over the previous one.
  std::string head = connection.read_request_head().value_or(std::string());
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    last_head_ = std::move(head);
  }
  (void)connection.send(response_);
  connection.end_sending();
}

}  // namespace valmora::test_support
