#include "servers/fault_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "processes/processes.hpp"

namespace valmora::test_support {

namespace {

// Polls in short steps, so that a stopping server is noticed quickly.
constexpr int kPollStepMs = 50;

}  // namespace

bool FaultConnection::send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0 && !stopping_) {
    pollfd ready{fd_, POLLOUT, 0};
    if (poll(&ready, 1, kPollStepMs) <= 0) continue;
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return bytes.empty();
}

bool FaultConnection::wait_for_close(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (fd_ >= 0 && !stopping_ && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, kPollStepMs) <= 0) continue;
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got == 0 || (got < 0 && errno != EINTR)) return true;
  }
  return false;
}

void FaultConnection::reset() {
  if (fd_ < 0) return;
  // A zero linger time turns the close into a reset.
  const linger abort_on_close{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  close(fd_);
  fd_ = -1;
}

FaultServer::FaultServer() {
  listener_ = listen_on_loopback(port_);
  if (listener_ >= 0) acceptor_ = std::thread([this] { accept_loop(); });
}

FaultServer::~FaultServer() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  if (listener_ >= 0) close(listener_);
}

std::string FaultServer::base_uri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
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

void FaultServer::accept_loop() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, kPollStepMs) <= 0) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    // Only this thread adds workers; the destructor joins them after it ends.
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void FaultServer::serve(int fd) {
  FaultConnection connection(fd, stopping_);
  std::string head;
  while (!stopping_ && !connection.is_reset()) {
    // Read up to the end of one request head; a GET has no body.
    const std::size_t end = head.find("\r\n\r\n");
    if (end == std::string::npos) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, kPollStepMs) <= 0) continue;
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    head.erase(0, end + 4);
    ++requests_;
    if (!next_reply()(connection)) break;
  }
  if (!connection.is_reset()) close(fd);
}

std::string http_response(std::string_view status_line, std::string_view body,
                          std::string_view headers) {
  std::string out(status_line);
  out += "\r\n";
  out += headers;
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

Reply send_bytes(std::string bytes, bool keep_open) {
  return [bytes = std::move(bytes), keep_open](FaultConnection& connection) {
    return connection.send(bytes) && keep_open;
  };
}

Reply good_version_reply() { return send_bytes(http_response("HTTP/1.1 200 OK", kVersionBody)); }

}  // namespace valmora::test_support
