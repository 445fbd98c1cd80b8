#include "servers/scripted_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "processes/processes.hpp"

namespace valmora::test_support {

namespace {

// Waits up to 50 ms for `fd` to become readable.
bool readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 50) > 0;
}

}  // namespace

ScriptedServer::ScriptedServer(std::string response) : response_(std::move(response)) {
  listener_ = listen_on_loopback(port_);
  if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string ScriptedServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string ScriptedServer::last_request_head() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return last_head_;
}

void ScriptedServer::serve() {
  while (!stopping_) {
    if (!readable(listener_)) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::string head;
    char buffer[4096];
    while (!stopping_ && head.find("\r\n\r\n") == std::string::npos) {
      if (!readable(connection)) continue;
      const ssize_t got = read(connection, buffer, sizeof(buffer));
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      last_head_ = head;
    }
    std::size_t sent = 0;
    while (sent < response_.size()) {
      const ssize_t wrote = write(connection, response_.data() + sent, response_.size() - sent);
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
    shutdown(connection, SHUT_WR);
    // Let the client read everything before the socket goes.
    while (!stopping_ && readable(connection)) {
      if (read(connection, buffer, sizeof(buffer)) <= 0) break;
    }
    close(connection);
  }
}

}  // namespace valmora::test_support
